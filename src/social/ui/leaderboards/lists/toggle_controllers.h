#pragma once

#include <string>
#include <vector>

#include "engine/canvas/toggle.h"

namespace zembrel::social {

// Whether the game's dictionary knows the key.
bool HasText(const std::string& key);
// These write every label of the toggle. A key without a text is shown as it is.
void SetToggleText(const Toggle& toggle, const std::string& text);
void SetToggleKey(const Toggle& toggle, const std::string& key);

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
