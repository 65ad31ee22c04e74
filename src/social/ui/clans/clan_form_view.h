#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/scene/component.h"
#include "social/backend/records.h"
#include "social/ui/core/asset_dic.h"

namespace zembrel {
class Button;
class Image;
class InputField;
class Text;
}  // namespace zembrel

namespace zembrel::social {

// What an admin can change.
struct ClanSettings {
  std::string icon;
  std::string desc;
  int requiredLevel = 0;
  bool clanType = true;
};

// The text key of "Open" or "Closed".
inline const char* TeamTypeKey(bool open) { return open ? "clanTypeOpen" : "clanTypeClosed"; }

// The form of a new or an edited clan. Its texts are held as they were typed, never in display order.
class ClanFormView : public Component {
 public:
  class IDefaultIconSelector {
   public:
    virtual ~IDefaultIconSelector() = default;
    virtual Sprite GetDefaultIcon(const ClanIconsDic& icons) = 0;
  };

  static void Describe(Fields<ClanFormView>& f);

  std::string Name() const;
  // Throws `InvalidArgument` if the required level is no number.
  ClanSettings Settings() const;

  void Fill(const ClanInfo& clan);
  // The icon and the type stay.
  void Clear();
  // Whether the name is being chosen. A clan keeps the name that it was founded with.
  enum class Naming { Chosen, Kept };
  // Checks the lengths and the words of the texts that are being written, and shows the first fault as a toast.
  Task<bool> ValidateAsync(Naming naming = Naming::Chosen);

 protected:
  // The player cannot require more than this.
  virtual Task<int> ReadPlayerLevel();
  // Where the minus button stops, and where an emptied form starts.
  virtual int LowestRequiredLevel() const { return 1; }

 private:
  void OnCreate() override;

  std::optional<int> RequiredLevel() const;
  void SetRequiredLevel(int level);
  Task<> UpdateRequiredLevel();
  Task<> OnPlusBtnClick();
  void OnReduceBtnClick();
  Task<> OnBrowseBtnClick();
  void SetIcon(std::string name);
  void SetTeamType(bool open);

  Ref<InputField> nameField;
  Ref<InputField> descField;
  Ref<InputField> requiredLevelField;
  Ref<Button> plusBtn;
  Ref<Button> reduceBtn;
  Ref<Image> iconImage;
  Ref<Button> browseBtn;
  std::shared_ptr<IDefaultIconSelector> defaultIconSelector;
  Ref<Button> teamTypePlusBtn;
  Ref<Button> teamTypeReduceBtn;
  Ref<Text> teamTypeField;

  bool teamType = true;
  std::string iconName;
};

}  // namespace zembrel::social
