#pragma once

#include "engine/canvas/toggle.h"

namespace zembrel::social {

// The home screen's page of boards. The all-time boards run only while the page is on the screen: a board is read once
// a run, and this way it holds the games played before the first visit. The weekly event runs unseen for the first
// three frames, so that it can start loading, and from then on while its tab is chosen.
//
// Fields: allTimeBoards, weeklyUserLeaderboard (two objects), weeklyToggle.
class LeaderboardsPage : public Component {
 public:
  static void Describe(Fields<LeaderboardsPage>& f);

 private:
  void OnFirstFrame() override { StartWeeklyEvent().Forget(); }
  void OnUpdate() override;
  Task<> StartWeeklyEvent();

  Ref<Object> allTimeBoards;
  Ref<Object> weeklyUserLeaderboard;
  Ref<Toggle> weeklyToggle;
};

}  // namespace zembrel::social
