/*
 * Shows a player's profile from a ProfileInput, in one of two ways that IsSelf chooses between.
 * InputParameter stores the input and paints everything from it, except that one's own name,
 * avatar and frame follow the record through subscriptions kept in `untilExit`. OnCreate must have
 * run before, since SetNoClan needs the icon noted there. When a clan's panel closes above this
 * one, RecheckClan looks whether the player is still in a clan.
 */
#include "social/ui/profile/profile_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "services/localization/localization.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/open_clan.h"
#include "social/ui/profile/friend_buttons.h"

namespace zembrel::social {

void InitDecoration(const Ref<Object>& place, const std::string& userId) {
  if (const auto decoration = place ? place->Get<IDecorationController>() : nullptr) decoration->Init(userId);
}

ZEMBREL_COMPONENT(ProfilePanel);

void ProfilePanel::StatItem::Describe(Fields<StatItem>& f) { f.Add(FIELD(statName)).Add(FIELD(statValueText)); }

void ProfilePanel::Describe(Fields<ProfilePanel>& f) {
  f.Base<DialogPanel>()
      .Add(FIELD(nameText))
      .Add(FIELD(levelText))
      .Add(FIELD(avatarImg))
      .Add(FIELD(frameImg))
      .Add(FIELD(clanIcon))
      .Add(FIELD(clanName))
      .Add(FIELD(createdAtText))
      .Add(FIELD(editBtn))
      .Add(FIELD(clanBtn))
      .Add(FIELD(friendButtons))
      .Add(FIELD(noTeamKey), LocalizationKeyAttribute{})
      .Add(FIELD(levelKey), LocalizationKeyAttribute{})
      .Add(FIELD(statItems))
      .Add(FIELD(frameDecoration))
      .Add(FIELD(nameTextDecoration));
}

void ProfilePanel::OnCreate() {
  DialogPanel::OnCreate();
  // Noted before ShowClan can replace the sprite, so that SetNoClan can bring it back by name.
  defaultClanIcon = clanIcon->GetSprite().Name();
  AddOnClickAsyncListener(clanBtn, [this] { return OnClanBtnClick(); });
  editBtn->onClick.Subscribe(this, [this] { return UiStack()->PushAsync("ProfileEditPanel", false); });
  // The subscriptions made by ShowPlayer end when the exit token fires.
  Keep(ExitToken().Register([this] { untilExit.Clear(); }));
}

void ProfilePanel::InputParameter(InputData input) {
  // Has to come before the rest: IsSelf and the Show methods read `data`.
  data = std::move(input);
  // SetText takes finished text, so the level is put together again whenever the texts change.
  // ShownLevel is virtual, and a derived panel may show another number.
  const auto showLevel = [this] { levelText->SetText(services::Tr(levelKey, ShownLevel())); };
  showLevel();
  services::Localization::Instance().TextsChanged().Subscribe(this, showLevel);
  ShowPlayer();
  ShowClan();
  ShowStats();
  createdAtText->SetText(data.createdAt.Format("MM/yyyy"));
  editBtn->GetObject().SetActive(IsSelf());
  if (!IsSelf()) friendButtons->ShowFor(data.id, data.name).Forget();
  InitDecoration(frameDecoration, data.id);
  InitDecoration(nameTextDecoration, data.id);
}

bool ProfilePanel::IsSelf() const { return data.id == User::Id(); }

void ProfilePanel::SetDisableClanBtn(bool disable) { clanBtn->SetInteractable(!disable); }

void ProfilePanel::ShowPlayer() {
  const auto show = [this](const DbRef& stored, const std::string& given, auto paint) {
    // The player can change these values by way of the edit button, so one's own are followed,
    // while another player's are painted once from the input.
    if (IsSelf()) {
      untilExit.Add(OnStrValueChangedAsObservable(stored).Subscribe(paint));
    } else {
      paint(given);
    }
  };
  const Ref<Container> root = Container::Instance();
  show(User::Name(), data.name, [text = nameText](const std::string& name) { text->SetText(ToRTLString(name)); });
  show(User::Avatar(), data.avatar,
       [=, image = avatarImg](const std::string& name) { image->SetSprite(root->GetAvatar(name)); });
  show(User::Frame(), data.frame,
       [=, image = frameImg](const std::string& name) { image->SetSprite(root->GetFrame(name)); });
}

void ProfilePanel::ShowClan() {
  // The clan's name decides what is shown, whereas OnClanBtnClick goes by clanId.
  if (data.clanName.empty()) return SetNoClan();
  clanIcon->SetSprite(Container::Instance()->GetClanIcon(data.clanIcon));
  clanName->SetText(ToRTLString(data.clanName));
}

void ProfilePanel::SetNoClan() {
  clanIcon->SetSprite(defaultClanIcon);
  clanName->SetTextKey(noTeamKey);
}

void ProfilePanel::ShowStats() {
  for (const auto& [statName, statValueText] : statItems) {
    // A statistic that the input lacks keeps the text its item already has, and ShownStat is not
    // asked for it.
    if (data.stats.Contains(statName)) statValueText->SetText(ShownStat(statName));
  }
}

Task<> ProfilePanel::OnClanBtnClick() {
  // Without a clan the click goes to a hook that is empty here and that a derived panel can fill.
  if (data.clanId.empty()) co_return OnNoClanBtnClick();
  co_await ShowClanAsync(data.clanId);
}

// A clan's panel is recognised by the input it takes, a ClanInfo. The player may have left the
// clan there, so the record is read again.
Task<> ProfilePanel::OnEnterForeground(Ref<UIPanel> popPanel, CancellationToken token) {
  // Not awaited, so that a slow server does not hold up the stack.
  if (popPanel.As<ui::IParameterReceiver<ClanInfo>>()) RecheckClan().Forget();
  return DialogPanel::OnEnterForeground(std::move(popPanel), std::move(token));
}

Task<> ProfilePanel::RecheckClan() {
  const std::string clanId = co_await GetStringValueAsync(ChildByKey(DBCache::Users(), data.id).Child("clanId"));
  // A clanId that is still set, whichever it is, leaves the display alone.
  if (!clanId.empty()) co_return;
  // Cleared together with the display, so that the next click on the clan button does not open the
  // clan that was left.
  data.clanId.clear();
  SetNoClan();
}

}  // namespace zembrel::social
