#pragma once

#include "social/ui/leaderboards/data/leaderboard_view_mono_object.h"
#include "social/ui/leaderboards/lists/toggle_controllers.h"

namespace zembrel::social {

// Shows each of its two boards the first time that it is chosen, with an indicator until it is visible.
//
// Fields, with those of MonthlyLeaderboardToggleController: loading.
class MonthlyLeaderboardController : public MonthlyLeaderboardToggleController {
 public:
  static void Describe(Fields<MonthlyLeaderboardController>& f);

 private:
  void OnSelected(const Ref<Object>& board) override;
  void OnUpdate() override;
  void OnDisable() override;

  Ref<Object> loading;

  Ref<LeaderboardViewMonoObject> selectedView;
  std::vector<Ref<LeaderboardViewMonoObject>> startedViews;
};

// Loads each of its podiums once, and keeps on screen only those that have entries.
//
// Fields: masterViews; emptyState (optional; shown when none has any).
class MasterViewController : public Component {
 public:
  static void Describe(Fields<MasterViewController>& f);

 private:
  void OnCreate() override { InitViews().Forget(); }
  void OnEnable() override;
  void OnDisable() override;

  Task<> InitViews();
  Task<> InitView(Ref<LeaderboardViewMonoObject> view);

  std::vector<Ref<LeaderboardViewMonoObject>> masterViews;
  Ref<Object> emptyState;

  std::vector<Ref<LeaderboardViewMonoObject>> shownViews;
};

}  // namespace zembrel::social
