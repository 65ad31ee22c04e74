#pragma once

#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "engine/canvas/toggle.h"

namespace zembrel::social {

// Whether the game's dictionary knows the key.
bool HasText(const std::string& key);
// These write every label of the toggle. A key without a text is shown as it is.
void SetToggleText(const Toggle& toggle, const std::string& text);
void SetToggleKey(const Toggle& toggle, const std::string& key);

// The labels of the tabs of a player's country and region.
struct RegionTabs {
  Ref<Toggle> country;  // or none
  Ref<Toggle> local;    // or none
  std::string countryKey = "Country";
  std::string localKey = "Local";
  int maxRegionNameLength = 50;
};
// The country tab names the country of the region ("DE_BY_Munich": "Germany", in the player's language), and the local
// tab the region if it has a name of at most `maxRegionNameLength` characters. A tab with no name to give says its key.
void ShowRegionLabels(const RegionTabs& tabs, std::string_view region);
// The signed-in player's region, now and after each change, and again for the next account.
Observable<std::string> PlayerRegions();

// Keeps the labels of a country tab and a local tab naming the player's country and region.
//
// Fields: countryTab, localTab (each optional), countryKey ("Country"), localKey ("Local"), maxRegionNameLength (50).
class RegionTabLabels : public Component {
 public:
  static void Describe(Fields<RegionTabLabels>& f);

 private:
  void OnFirstFrame() override;

  Ref<Toggle> countryTab;
  Ref<Toggle> localTab;
  std::string countryKey = "Country";
  std::string localKey = "Local";
  int maxRegionNameLength = 50;
};

// Shows the one of several boards whose toggle is on, and none while it is disabled. It starts with the first.
//
// Fields: toggles, leaderboardViewer (the boards' objects, in the same order).
class LeaderboardToggleController : public Component {
 public:
  static void Describe(Fields<LeaderboardToggleController>& f);

 protected:
  void OnCreate() override;
  void OnEnable() override { Select(currentSelected); }
  void OnDisable() override;
  // After that board's object has been switched on.
  virtual void OnSelected(const Ref<Object>& board) {}

  std::vector<Ref<Toggle>> toggles;
  std::vector<Ref<Object>> leaderboardViewer;

 private:
  void Select(size_t index);

  size_t currentSelected = 0;
};

// The same for a board of players and a board of clans, with translated labels.
//
// Fields: playerToggle, teamToggle, playerLeaderboard, teamLeaderboard, playerKey ("Player"), teamKey ("Team").
class MonthlyLeaderboardToggleController : public LeaderboardToggleController {
 public:
  static void Describe(Fields<MonthlyLeaderboardToggleController>& f);

 protected:
  void OnCreate() override;

 private:
  Ref<Toggle> playerToggle;
  Ref<Toggle> teamToggle;
  Ref<Object> playerLeaderboard;
  Ref<Object> teamLeaderboard;
  std::string playerKey = "Player";
  std::string teamKey = "Team";
};

}  // namespace zembrel::social
