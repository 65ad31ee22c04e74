/*
 * Holds what the player enters for a clan and hands it out as a `ClanSettings`. The name, the
 * description and the level live in their input fields, while the icon and the type live in
 * `iconName` and `teamType`, which are set together with their display by `SetIcon` and
 * `SetTeamType`. The plus button and the end of typing cap the level at the player's own, read
 * anew each time, and the minus button stops at the lowest. `ValidateAsync` looks at the texts
 * alone, and a level that does not parse makes `Settings` throw.
 */
#include "social/ui/clans/clan_form_view.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/text_length.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

using services::Tr;

// A name of blanks alone is no name.
Task<std::string> NameFault(std::string name) {
  if (IsBlank(name)) co_return Tr("clanNameRequired");
  co_return co_await FindLengthFault(name, GetIntValueAsync(DBCache::MinNameLength()),
                                     GetIntValueAsync(DBCache::MaxNameLength()), "clanNameLength");
}

// A message for the player; "" is none. Without a name, the description alone is checked.
Task<std::string> FirstFault(std::optional<std::string> name, std::string desc) {
  // The first fault wins, in this order: the name's length, the description's length, then the
  // words of both.
  std::string fault = name ? co_await NameFault(*name) : "";
  if (!fault.empty()) co_return fault;
  fault = co_await FindLengthFault(desc, GetIntValueAsync(DBCache::MinDescLength()),
                                   GetIntValueAsync(DBCache::MaxDescLength()), "clanDescLength");
  if (!fault.empty()) co_return fault;
  const Ref<Container> root = Container::Instance();
  co_return (name && root->IsCensored(*name)) || root->IsCensored(desc) ? Tr("textIsInappropriate") : "";
}

}  // namespace

ZEMBREL_COMPONENT(ClanFormView);

void ClanFormView::Describe(Fields<ClanFormView>& f) {
  f.Add(FIELD(nameField))
      .Add(FIELD(descField))
      .Add(FIELD(requiredLevelField))
      .Add(FIELD(plusBtn))
      .Add(FIELD(reduceBtn))
      .Add(FIELD(iconImage))
      .Add(FIELD(browseBtn))
      .Add(FIELD(defaultIconSelector))
      .Add(FIELD(teamTypePlusBtn))
      .Add(FIELD(teamTypeReduceBtn))
      .Add(FIELD(teamTypeField));
}

void ClanFormView::OnCreate() {
  AddOnClickAsyncListener(browseBtn, [this] { return OnBrowseBtnClick(); });
  AddOnClickAsyncListener(plusBtn, [this] { return OnPlusBtnClick(); });
  reduceBtn->onClick.Subscribe(this, [this] { OnReduceBtnClick(); });
  requiredLevelField->onEndEdit.Subscribe(this, [this] { return UpdateRequiredLevel(); });
  // The type has two values, so a step up and a step down are the same flip.
  for (const Ref<Button>& button : {teamTypePlusBtn, teamTypeReduceBtn}) {
    button->onClick.Subscribe(this, [this] { SetTeamType(!teamType); });
  }
  // Gives the label its text for the starting type, before any click.
  SetTeamType(teamType);
  // Without a selector `iconName` stays empty until `Fill` or the browse button sets it.
  if (defaultIconSelector)
    SetIcon(defaultIconSelector->GetDefaultIcon(Container::Instance()->GetClanIconsDic()).Name());
}

std::string ClanFormView::Name() const { return nameField->GetText(); }

ClanSettings ClanFormView::Settings() const {
  const std::optional<int> level = RequiredLevel();
  if (!level) throw InvalidArgument("The required level is no number");
  return {iconName, descField->GetText(), *level, teamType};
}

void ClanFormView::Fill(const ClanInfo& clan) {
  nameField->SetText(clan.Name());
  descField->SetText(clan.Desc());
  // The clan's level goes in uncapped; the cap comes with the plus button or when typing ends.
  SetRequiredLevel(clan.RequiredLevel());
  SetIcon(clan.Icon());
  SetTeamType(clan.ClanType());
}

void ClanFormView::Clear() {
  nameField->SetText("");
  descField->SetText("");
  SetRequiredLevel(LowestRequiredLevel());
}

Task<bool> ClanFormView::ValidateAsync(Naming naming) {
  // Without a name the check skips it, so a clan whose old name breaks the present limits can
  // still be edited.
  const std::optional<std::string> name = naming == Naming::Chosen ? std::optional(Name()) : std::nullopt;
  const auto fault = co_await TryWithPrompt(FirstFault(name, descField->GetText()));
  // No value at all means that the check itself failed, say because a limit could not be read. An
  // empty string means that the texts have passed.
  if (!fault) co_return false;
  if (!fault->empty()) Prompt().ShowMsg(*fault);
  co_return fault->empty();
}

Task<int> ClanFormView::ReadPlayerLevel() { return GetIntValueAsync(User::Level()); }

std::optional<int> ClanFormView::RequiredLevel() const { return ParseNumber<int>(requiredLevelField->GetText()); }

void ClanFormView::SetRequiredLevel(int level) { requiredLevelField->SetText(std::to_string(level)); }

Task<> ClanFormView::UpdateRequiredLevel() {
  const int cap = co_await ReadPlayerLevel();
  // An optional without a value compares as less than any number, so text that does not parse
  // stays as it was typed.
  if (RequiredLevel() > cap) SetRequiredLevel(cap);
}

Task<> ClanFormView::OnPlusBtnClick() {
  const int cap = co_await ReadPlayerLevel();
  // The field is read after the wait, so what was typed meanwhile counts. With a cap of 20, 19
  // becomes 20, 20 stays, and a typed 35 drops to 20.
  if (const auto level = RequiredLevel()) SetRequiredLevel(*level < cap ? *level + 1 : cap);
}

void ClanFormView::OnReduceBtnClick() {
  const int lowest = LowestRequiredLevel();
  // With a lowest level of 1, 5 becomes 4, 1 stays, and a typed 0 rises to 1.
  if (const auto level = RequiredLevel()) SetRequiredLevel(*level > lowest ? *level - 1 : lowest);
}

Task<> ClanFormView::OnBrowseBtnClick() {
  const std::string chosen =
      co_await GetMainUIStack(*this)->PushAsync<Unit, std::string>("SelectClanIconPanel", {}, false);
  // An empty answer means that no icon was tapped, and the present one stays.
  if (!chosen.empty()) SetIcon(chosen);
}

void ClanFormView::SetIcon(std::string name) {
  iconName = std::move(name);
  // Reads the field, because `name` has been moved from.
  iconImage->SetSprite(Container::Instance()->GetClanIcon(iconName));
}

void ClanFormView::SetTeamType(bool open) {
  teamType = open;
  teamTypeField->SetTextKey(TeamTypeKey(open));
}

}  // namespace zembrel::social
