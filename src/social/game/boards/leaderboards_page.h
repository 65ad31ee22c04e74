#pragma once

#include "engine/canvas/toggle.h"

namespace zembrel::social {

// The home screen's page of boards. Its tabs switch their own boards on and off, except the weekly event's: that one
// runs unseen for the first three frames, so that it can start loading before its tab is chosen.
//
// Fields: weeklyUserLeaderboard (the event's object), weeklyToggle.
class LeaderboardsPage : public Component {
 public:
  static void Describe(Fields<LeaderboardsPage>& f);

 private:
  void OnFirstFrame() override { StartWeeklyEvent().Forget(); }
  Task<> StartWeeklyEvent();

  Ref<Object> weeklyUserLeaderboard;
  Ref<Toggle> weeklyToggle;
};

}  // namespace zembrel::social
