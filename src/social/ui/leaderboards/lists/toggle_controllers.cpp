/*
 * Writes the labels of leaderboard tabs and switches between the boards behind them. The region
 * labels follow the signed-in player's region and fall back to the tabs' keys where there is no
 * usable name. The toggle controller keeps the chosen index: a toggle that turns on goes through
 * Select, which switches the boards and then calls OnSelected, and enabling the component selects
 * the same index again.
 */
#include "social/ui/leaderboards/lists/toggle_controllers.h"

#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/follow_account.h"
#include "social/ui/core/region.h"

namespace zembrel::social {
namespace {

std::vector<Ref<Text>> LabelsOf(const Toggle& toggle) {
  // Hidden labels are written too, so that they are right when they appear.
  return toggle.GetObject().GetAllInChildren<Text>(Inactive::Include);
}

}  // namespace

bool HasText(const std::string& key) {
  // Without a dictionary no key counts as known, and SetToggleKey writes the key itself as plain
  // text.
  const auto dictionary = services::Localization::Instance().Dictionary();
  return dictionary && dictionary->ContainsKey(key);
}

void SetToggleText(const Toggle& toggle, const std::string& text) {
  for (const Ref<Text>& label : LabelsOf(toggle)) label->SetText(text);
}

void SetToggleKey(const Toggle& toggle, const std::string& key) {
  if (!HasText(key)) return SetToggleText(toggle, key);
  for (const Ref<Text>& label : LabelsOf(toggle)) label->SetTextKey(key);
}

void ShowRegionLabels(const RegionTabs& tabs, std::string_view region) {
  const RegionFields place = TryGetRegionField(region);
  if (tabs.country) {
    const std::string nameKey = CountryNameKey(place.country);
    SetToggleKey(*tabs.country, HasText(nameKey) ? nameKey : tabs.countryKey);
  }
  if (!tabs.local) return;
  const bool hasName = !place.region.empty() && place.region != kDefaultRegion;
  // The length is counted in UTF-16 units and the limit is inclusive: at 50, a name of 50 units is
  // shown and one of 51 gives way to the key.
  if (hasName && std::cmp_less_equal(Utf16Length(place.region), tabs.maxRegionNameLength)) {
    SetToggleText(*tabs.local, ToRTLString(place.region));
  } else {
    SetToggleKey(*tabs.local, tabs.localKey);
  }
}

Observable<std::string> PlayerRegions() {
  return FollowAccount([] { return OnStrValueChangedAsObservable(User::Region()); });
}

void RegionTabLabels::Describe(Fields<RegionTabLabels>& f) {
  f.Add(FIELD(countryTab))
      .Add(FIELD(localTab))
      .Add(FIELD(countryKey), LocalizationKeyAttribute{})
      .Add(FIELD(localKey), LocalizationKeyAttribute{})
      .Add(FIELD(maxRegionNameLength));
}

void RegionTabLabels::OnFirstFrame() {
  const RegionTabs tabs{countryTab, localTab, countryKey, localKey, maxRegionNameLength};
  PlayerRegions().Subscribe(this, [tabs](const std::string& region) { ShowRegionLabels(tabs, region); });
}

void LeaderboardToggleController::Describe(Fields<LeaderboardToggleController>& f) {
  f.Add(FIELD(toggles)).Add(FIELD(leaderboardViewer));
}

void LeaderboardToggleController::OnCreate() {
  for (size_t index = 0; index < toggles.size(); ++index) {
    toggles[index]->onValueChanged.Subscribe(this, [this, index](bool isOn) {
      // The toggle that goes off reports too; acting on it would select the board being left.
      if (isOn) Select(index);
    });
  }
}

void LeaderboardToggleController::OnDisable() {
  // Select has left the other boards off, and currentSelected stays, so OnEnable brings this one
  // back.
  if (const Ref<Object> board = leaderboardViewer.at(currentSelected)) board->SetActive(false);
}

void LeaderboardToggleController::Select(size_t index) {
  // Looked up first, so an index without a board throws before the state changes.
  const Ref<Object> selected = leaderboardViewer.at(index);
  currentSelected = index;
  for (const Ref<Object>& board : leaderboardViewer) board->SetActive(board == selected);
  OnSelected(selected);
}

void MonthlyLeaderboardToggleController::Describe(Fields<MonthlyLeaderboardToggleController>& f) {
  f.Add(FIELD(playerToggle))
      .Add(FIELD(teamToggle))
      .Add(FIELD(playerLeaderboard))
      .Add(FIELD(teamLeaderboard))
      .Add(FIELD(playerKey), LocalizationKeyAttribute{})
      .Add(FIELD(teamKey), LocalizationKeyAttribute{});
}

void MonthlyLeaderboardToggleController::OnCreate() {
  SetToggleKey(*playerToggle, playerKey);
  SetToggleKey(*teamToggle, teamKey);
  // The base class subscribes to what these lists hold, so they are filled before its OnCreate
  // runs.
  toggles = {playerToggle, teamToggle};
  leaderboardViewer = {playerLeaderboard, teamLeaderboard};
  LeaderboardToggleController::OnCreate();
}

ZEMBREL_COMPONENT(LeaderboardToggleController);
ZEMBREL_COMPONENT(MonthlyLeaderboardToggleController);
ZEMBREL_COMPONENT(RegionTabLabels);

}  // namespace zembrel::social
