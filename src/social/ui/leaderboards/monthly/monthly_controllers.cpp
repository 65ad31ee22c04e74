/*
 * Runs the loading, empty and failed indicators around boards that load on their own. One
 * controller starts a board when it is first selected and then polls its state in each update; the
 * other waits for all its podiums together and records those with entries in shownViews, from
 * which it restores them when it is enabled again.
 */
#include "social/ui/leaderboards/monthly/monthly_controllers.h"

#include "engine/async/wait.h"

namespace zembrel::social {

void MonthlyLeaderboardController::Describe(Fields<MonthlyLeaderboardController>& f) {
  f.Base<MonthlyLeaderboardToggleController>()
      .Add(FIELD(loading))
      .Add(FIELD(failedState))
      .Method("Retry", &MonthlyLeaderboardController::Retry);
}

void MonthlyLeaderboardController::OnSelected(const Ref<Object>& board) {
  selectedView = board->Get<LeaderboardViewMonoObject>();
  if (std::ranges::find(startedViews, selectedView) == startedViews.end()) {
    // Recorded before the load ends, so switching tabs back and forth starts no second one; after
    // a failure, Retry does.
    startedViews.push_back(selectedView);
    selectedView->Show().Forget();
  }
  ShowState();
}

void MonthlyLeaderboardController::OnUpdate() {
  if (selectedView) ShowState();
}

void MonthlyLeaderboardController::ShowState() const {
  loading->SetActive(!selectedView->IsVisible());
  failedState->SetActive(selectedView->HasFailed());
}

void MonthlyLeaderboardController::OnDisable() {
  MonthlyLeaderboardToggleController::OnDisable();
  if (loading) loading->SetActive(false);
}

void MasterViewController::Describe(Fields<MasterViewController>& f) {
  f.Add(FIELD(masterViews))
      .Add(FIELD(loading))
      .Add(FIELD(emptyState))
      .Add(FIELD(failedState))
      .Method("Retry", &MasterViewController::InitViews);
}

void MasterViewController::OnEnable() {
  for (const auto& view : shownViews) view->GetObject().SetActive(view->IsVisible());
}

void MasterViewController::OnDisable() {
  for (const auto& view : masterViews) {
    if (view) view->GetObject().SetActive(false);
  }
}

Task<> MasterViewController::InitViews() {
  loading->SetActive(true);
  failedState->SetActive(false);
  std::vector<Task<>> loads;
  for (const auto& view : masterViews) loads.push_back(InitView(view));
  co_await WhenAll(loads);
  const bool hasFailed = std::ranges::any_of(masterViews, [](const auto& view) { return view->HasFailed(); });
  loading->SetActive(false);
  // One podium with entries is enough to hide both messages, even if another failed.
  emptyState->SetActive(shownViews.empty() && !hasFailed);
  failedState->SetActive(shownViews.empty() && hasFailed);
}

Task<> MasterViewController::InitView(Ref<LeaderboardViewMonoObject> view) {
  co_await view->Show();
  if (view->IsVisible()) shownViews.push_back(view);
  // A load can end while this object is off. The podium then stays hidden, and OnEnable shows it
  // from shownViews.
  view->GetObject().SetActive(view->IsVisible() && GetObject().IsActiveInHierarchy());
}

ZEMBREL_COMPONENT(MonthlyLeaderboardController);
ZEMBREL_COMPONENT(MasterViewController);

}  // namespace zembrel::social
