/*
 * Lets the player pick an avatar and a frame from two lists of toggles, and writes the picks on
 * save. OfferChoices fills a list through FillListView, with the stored picture switched on.
 * Switching on another one changes the preview and the matching `selected` member, and nothing is
 * sent before OnSaveBtnClick has compared those members with the record.
 */
#include "social/ui/profile/profile_edit_panel.h"

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"
#include "social/backend/commit.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ProfileEditPanel);

void ProfileEditPanel::Describe(Fields<ProfileEditPanel>& f) {
  f.Base<DialogPanel>()
      .Add(FIELD(avatarImg))
      .Add(FIELD(frameImg))
      .Add(FIELD(nameText))
      .Add(FIELD(editBtn))
      .Add(FIELD(saveBtn))
      .Add(FIELD(avatarListViewContent))
      .Add(FIELD(frameListViewContent));
}

void ProfileEditPanel::OnFirstFrame() {
  const Ref<Container> root = Container::Instance();
  // Neither list is awaited, so a slow read holds up neither the other list nor the buttons below.
  OfferChoices(User::Avatar(), root->GetAvatarDic(), avatarListViewContent, avatarImg, &selectedAvatar).Forget();
  OfferChoices(User::Frame(), root->GetFrameDic(), frameListViewContent, frameImg, &selectedFrame).Forget();
  OnStrValueChangedAsObservable(User::Name()).Subscribe(this, [this](const std::string& name) {
    nameText->SetText(ToRTLString(name));
  });
  editBtn->onClick.Subscribe(this, [this] { return UiStack()->PushAsync("RenamePanel", false); });
  AddOnClickAsyncListener(saveBtn, [this] { return OnSaveBtnClick(); });
}

Task<> ProfileEditPanel::OfferChoices(DbRef stored, AssetDic pictures, Ref<Object> content, Ref<Image> preview,
                                      std::string* selected) {
  const std::string current = co_await GetStringValueAsync(stored);
  // A stored name without a picture leaves the preview as it is.
  if (const Sprite picture = pictures[current]) preview->SetSprite(picture);
  FillListView(content, pictures, current, [preview, selected](const Sprite& picture) {
    *selected = picture.Name();
    preview->SetSprite(picture);
  });
}

void ProfileEditPanel::FillListView(const Ref<Object>& content, const AssetDic& pictures, const std::string& selected,
                                    const std::function<void(const Sprite&)>& onSelected) {
  const Ref<Toggle> choiceTemplate = content->Child(0)->Get<Toggle>();
  for (const Sprite& picture : pictures.Items()) {
    const Ref<Toggle> choice = Instantiate(choiceTemplate, content);
    choice->GetObject().SetName(std::string(picture.Name()));
    choice->TargetGraphic()->GetObject().Find("Icon")->Get<Image>()->SetSprite(picture);
    // Needed for a template that is itself kept switched off.
    choice->GetObject().SetActive(true);
    choice->SetIsOn(picture.Name() == selected);
    // Subscribed after SetIsOn, so that marking the stored picture does not count as a pick.
    choice->onValueChanged.Subscribe(this, [onSelected, picture](bool isOn) {
      if (isOn) onSelected(picture);
    });
  }
}

Task<> ProfileEditPanel::OnSaveBtnClick() {
  // Each stays unset unless it has to be written. With "a" stored, picking "b" and then "a" again
  // leaves `avatar` unset, and if the frame is unchanged too, nothing is sent.
  std::optional<std::string> avatar;
  std::optional<std::string> frame;
  if (!selectedAvatar.empty() && co_await GetStringValueAsync(User::Avatar()) != selectedAvatar)
    avatar = selectedAvatar;
  if (!selectedFrame.empty() && co_await GetStringValueAsync(User::Frame()) != selectedFrame) frame = selectedFrame;
  // The write is not awaited, so the dialog closes without waiting for the server.
  if (avatar || frame) SendUnawaited(User::SetLookAsync(std::move(avatar), std::move(frame)));
  co_await ui::CloseWhenOnTop(this);
}

}  // namespace zembrel::social
