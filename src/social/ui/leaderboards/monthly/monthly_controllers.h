#pragma once

#include "social/ui/leaderboards/data/leaderboard_view_mono_object.h"
#include "social/ui/leaderboards/lists/toggle_controllers.h"

namespace zembrel::social {

// Shows each of its two boards the first time that it is chosen, with an indicator until it is visible.
//
// Fields, with those of MonthlyLeaderboardToggleController: loading; failedState (shown over a board that could not
// be read). Method: Retry.
class MonthlyLeaderboardController : public MonthlyLeaderboardToggleController {
 public:
  static void Describe(Fields<MonthlyLeaderboardController>& f);

 private:
  void OnSelected(const Ref<Object>& board) override;
  void OnUpdate() override;
  void OnDisable() override;

  void Retry() { selectedView->Show().Forget(); }
  void ShowState() const;

  Ref<Object> loading;
  Ref<Object> failedState;

  Ref<LeaderboardViewMonoObject> selectedView;
  std::vector<Ref<LeaderboardViewMonoObject>> startedViews;
};

// Loads each of its podiums once, and keeps on screen only those that have entries.
//
// Fields: masterViews; loading; emptyState (shown when none has any) and failedState (in its place, if one could not be
// read). Method: Retry.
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
  Ref<Object> loading;
  Ref<Object> emptyState;
  Ref<Object> failedState;

  std::vector<Ref<LeaderboardViewMonoObject>> shownViews;
};

}  // namespace zembrel::social
