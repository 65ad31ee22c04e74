#pragma once

#include <functional>
#include <string>

#include "social/backend/values.h"
#include "social/ui/core/asset_dic.h"
#include "ui/dialog_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// Chooses the player's avatar and frame, and leads to the rename dialog. The first child of each list is the template
// of its choices: a toggle whose target graphic has a child "Icon".
class ProfileEditPanel : public ui::DialogPanel {
 public:
  static void Describe(Fields<ProfileEditPanel>& f);

 private:
  void OnFirstFrame() override;

  Task<> OfferChoices(DbRef stored, AssetDic pictures, Ref<Object> content, Ref<Image> preview, std::string* selected);
  void FillListView(const Ref<Object>& content, const AssetDic& pictures, const std::string& selected,
                    const std::function<void(const Sprite&)>& onSelected);
  Task<> OnSaveBtnClick();

  Ref<Image> avatarImg;
  Ref<Image> frameImg;
  Ref<Text> nameText;
  Ref<Button> editBtn;
  Ref<Button> saveBtn;
  Ref<Object> avatarListViewContent;
  Ref<Object> frameListViewContent;

  // Empty until the player picks one.
  std::string selectedAvatar;
  std::string selectedFrame;
};

}  // namespace zembrel::social
