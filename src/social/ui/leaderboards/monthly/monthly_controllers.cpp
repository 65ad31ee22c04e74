#include "social/ui/leaderboards/monthly/monthly_controllers.h"

#include "engine/async/wait.h"

namespace zembrel::social {

void MonthlyLeaderboardController::Describe(Fields<MonthlyLeaderboardController>& f) {
  f.Base<MonthlyLeaderboardToggleController>().Add("loading", &MonthlyLeaderboardController::loading);
}

void MonthlyLeaderboardController::OnSelected(const Ref<Object>& board) {
  selectedView = board->Get<LeaderboardViewMonoObject>();
  if (std::ranges::find(startedViews, selectedView) == startedViews.end()) {
    startedViews.push_back(selectedView);
    selectedView->Show().Forget();
  }
  loading->SetActive(!selectedView->IsVisible());
}

void MonthlyLeaderboardController::OnUpdate() {
  if (selectedView) loading->SetActive(!selectedView->IsVisible());
}

void MonthlyLeaderboardController::OnDisable() {
  MonthlyLeaderboardToggleController::OnDisable();
  if (loading) loading->SetActive(false);
}

void MasterViewController::Describe(Fields<MasterViewController>& f) {
  f.Add("masterViews", &MasterViewController::masterViews).Add("emptyState", &MasterViewController::emptyState);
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
  std::vector<Task<>> loads;
  for (const auto& view : masterViews) loads.push_back(InitView(view));
  co_await WhenAll(loads);
  if (emptyState) emptyState->SetActive(shownViews.empty());
}

Task<> MasterViewController::InitView(Ref<LeaderboardViewMonoObject> view) {
  co_await view->Show();
  if (view->IsVisible()) shownViews.push_back(view);
  view->GetObject().SetActive(view->IsVisible() && GetObject().IsActiveInHierarchy());
}

ZEMBREL_COMPONENT(MonthlyLeaderboardController);
ZEMBREL_COMPONENT(MasterViewController);

}  // namespace zembrel::social
