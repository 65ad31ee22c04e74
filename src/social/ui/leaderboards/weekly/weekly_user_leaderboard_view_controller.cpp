/*
 * Runs a screen that stands on one of two weeks: the running one, or a finished one whose results
 * wait for Continue. A preload settles the stored week key against the clock, fetches that week's
 * group into leaderboardData and reports through the hooks; separately, enabling the screen waits
 * for that group and shows it. For a finished week the running week's group is loaded into
 * currentLeaderboardData, and Continue copies it over. Score changes re-rank leaderboardData in
 * place, and a change of account cancels the loads and starts again.
 */
#include "social/ui/leaderboards/weekly/weekly_user_leaderboard_view_controller.h"

#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/leaderboards/data/data_cache_manager.h"
#include "social/ui/leaderboards/data/own_value.h"

namespace zembrel::social {
namespace {

using Controller = WeeklyUserLeaderboardViewController;

constexpr int kFramesBeforeRerank = 2;

std::string KeyOfNow() { return LeaderboardWeeklyKey(NetworkNow()); }

// Lists the entries after the podium. With a podium of three, a group of five gives two records,
// and a player in fifth place is highlighted at list index 1.
Task<> FillBelowPodium(Ref<RecycledOpUserLeaderboardView> list, WeeklyGroup entries) {
  std::vector<UserDataCache> records;
  for (size_t index = kPodiumSize; index < entries.size(); ++index) {
    records.push_back(co_await RecordCache().GetUserData(entries[index].id));
    records.back().orderBy = entries[index].orderBy;
  }
  const int own = IndexOfId(records, User::Id());
  list->SetHighlightIndex(own < 0 ? std::nullopt : std::optional(own));
  list->RefreshLeaderboard(std::move(records));
}

}  // namespace

// Not a coroutine: the views are active and the podium has its entries before this returns, and
// the task covers only the list's rows.
Task<> Controller::WeekViews::Show(WeeklyGroup entries) const {
  podium->GetObject().SetActive(true);
  podium->SetLeaderboardData(entries);
  podium->Show().Forget();
  list->GetObject().SetActive(true);
  return FillBelowPodium(list, std::move(entries));
}

void Controller::WeekViews::Hide() const {
  podium->GetObject().SetActive(false);
  list->GetObject().SetActive(false);
}

void Controller::Describe(Fields<Controller>& f) {
  f.Add(FIELD(leaderboardCount))
      .Add(FIELD(preloadDataLevel))
      .Add(FIELD(lastWeeklyUserMasterLeaderboardView))
      .Add(FIELD(lastWeeklyUserLeaderboardView))
      .Add(FIELD(currentWeeklyUserMasterLeaderboardView))
      .Add(FIELD(currentWeeklyUserLeaderboardView))
      .Add(FIELD(continueBtn))
      .Add(FIELD(claimBtn))
      .Add(FIELD(loadingPanel))
      .Add(FIELD(failedState))
      .Method("Retry", &Controller::PreloadOrOfferRetry);
}

void Controller::OnCreate() {
  accountId = User::Id();
  account = CancellationSource::Linked(DestroyToken());
  Container::Instance()->OnRequireReload().Subscribe(this, [this] { OnReload(); });
  currentWeeklyKey = KeyOfNow();
  for (const WeekViews& week : {LastWeek(), CurrentWeek()}) {
    week.podium->isPreloadData = false;
    week.list->SetHighlightHolderForceDisable(true);
  }
  for (const Ref<Button>& button : {continueBtn, claimBtn}) {
    AddOnClickAsyncListener(button, [this] { return IgnoreResult(TryWithPrompt(OnContinueBtn())); });
  }
  Shared<Input>().OnKeyDown().Subscribe(this, [this](const std::string& key) { return TryWeeklyStep(OnKey(key)); });
  PreloadOrOfferRetry().Forget();
}

void Controller::OnReload() {
  // The new id is stored while the old one is compared, so a reload under the same account ends
  // here and keeps the group.
  if (std::exchange(accountId, User::Id()) == User::Id()) return;
  // Pending loads and re-ranks are cancelled before the groups are reset, since a re-rank
  // dereferences leaderboardData after its wait.
  account.Cancel();
  account = CancellationSource::Linked(DestroyToken());
  scoreWatch.Dispose();
  const bool wasShown = leaderboardData.has_value();
  leaderboardData.reset();
  currentLeaderboardData.reset();
  isLastWeek = false;
  LastWeek().Hide();
  CurrentWeek().Hide();
  PreloadOrOfferRetry().Forget();
  // Else the screen already waits for a group.
  if (wasShown && IsRunning()) ShowWhenLoaded(RunningToken()).Forget();
}

Task<> Controller::PreloadOrOfferRetry() {
  loadingPanel->SetActive(true);
  failedState->SetActive(false);
  // On success the loading panel stays up, as ShowWhenLoaded takes it down once there is a group
  // to show.
  if (co_await TryWeeklyStep(PreloadLeaderboardData())) co_return;
  loadingPanel->SetActive(false);
  failedState->SetActive(true);
}

Task<> Controller::PreloadLeaderboardData() {
  LogInfo("PreloadLeaderboardData");
  if (co_await HasLevelToPlay()) {
    ReportLoaded(false);
    co_await CheckWeeklyKey();
    leaderboardData = co_await WithCancellation(LoadWeeklyGroup(weeklyKey, leaderboardCount), AccountToken());
    if (!isLastWeek) ReportLoaded(true);
    WatchOwnScore();
    ReportEntries(false);
  }
  LogInfo("weekly leaderboard preload complete...");
}

Task<> Controller::LoadCurrentDataWhenIsLastWeek() {
  // Calls made during a load share its task; once that is done, the next call loads afresh.
  if (currentLoad.IsDone()) currentLoad = LoadCurrentData();
  return currentLoad;
}

Task<> Controller::InitializeAndShowLastWeekLeaderboard() {
  co_await PreloadLeaderboardData();
  if (!leaderboardData) co_return;
  LastWeek().Show(*leaderboardData).Forget();
  CurrentWeek().Hide();
  ReportLoaded(true);
}

Task<> Controller::OnContinueBtn() {
  if (!checkIsOnline || !checkIsOnline()) co_return;
  if (!currentLeaderboardData) co_await LoadCurrentDataWhenIsLastWeek();
  if (!currentLeaderboardData) co_return;
  // Sent before the check below, which reads this key back to decide which week the screen stands
  // on.
  SendUnawaited(SetValueAsync(User::WeeklyKey(), currentWeeklyKey));
  leaderboardData = currentLeaderboardData;
  const NetworkTime now = Container::NetworkTimestamp().GetTime();
  // currentWeeklyKey still names the week of the last check, so this must precede CheckWeeklyKey,
  // which overwrites it. If it names week 10 and network time has reached week 11, the group about
  // to be shown is itself a finished one.
  const bool hasEndedToo = HasWeekEnded(currentWeeklyKey, LeaderboardWeeklyKey(now.utc), now.isInternetTime);
  // Then the check finds that week finished, and the week that runs now is loaded behind it.
  if (hasEndedToo) currentLeaderboardData.reset();
  TryWeeklyStep(CheckWeeklyKey()).Forget();
  WatchOwnScore();
  // Where the week moved on to has ended while the one before stood on screen, its results come next, in the same
  // views. The host hears of the button either way: a claim of the week before is not lost.
  ReportEntries(!hasEndedToo);
  ReportButton();
  if (hasEndedToo) co_await TryWeeklyStep(LastWeek().Show(*leaderboardData));
}

Task<bool> Controller::HasLevelToPlay() const {
  co_return co_await WithCancellation(GetIntValueAsync(User::Level()), AccountToken()) >= preloadDataLevel;
}

Task<> Controller::CheckWeeklyKey() {
  const std::string stored = co_await WithCancellation(GetStringValueAsync(User::WeeklyKey()), AccountToken());
  const NetworkTime now = Container::NetworkTimestamp().GetTime();
  currentWeeklyKey = LeaderboardWeeklyKey(now.utc);
  // A player without a stored week starts on the running one, which is then stored, so nothing
  // shows as finished.
  weeklyKey = stored.empty() ? currentWeeklyKey : stored;
  // A week stored by a clock that ran ahead shows as finished, so that Continue sets the right week.
  isLastWeek = HasWeekEnded(weeklyKey, currentWeeklyKey, now.isInternetTime);
  if (stored.empty()) SendUnawaited(SetValueAsync(User::WeeklyKey(), weeklyKey));
  LogInfo("LeaderboardWeeklyKey {}, _isLastWeek {}", weeklyKey, isLastWeek);
  // Called last, because the host may start LoadCurrentDataWhenIsLastWeek from it, and that load
  // uses the currentWeeklyKey set above.
  if (getWeeklyCycleData) getWeeklyCycleData(weeklyKey, isLastWeek);
}

Task<> Controller::ShowWhenLoaded(CancellationToken token) {
  if (!leaderboardData) {
    ReportLoaded(false);
    // A failed preload does not end this wait: a successful Retry fills the group and the screen
    // goes on.
    co_await WaitUntil([this] { return leaderboardData.has_value(); }, token);
    if (!isLastWeek || currentLeaderboardData) ReportLoaded(true);
  }
  loadingPanel->SetActive(false);
  failedState->SetActive(false);
  co_await TryWeeklyStep((isLastWeek ? LastWeek() : CurrentWeek()).Show(*leaderboardData));
}

Task<> Controller::LoadCurrentData() {
  LogInfo("LoadCurrentDataWhenIsLastWeek");
  GetObject().SetActive(true);
  ReportLoaded(false);
  if (!co_await HasLevelToPlay()) co_return;
  // No monthly picks are asked for here, whereas the preload uses the default of kMonthlyPicks.
  currentLeaderboardData =
      co_await WithCancellation(LoadWeeklyGroup(currentWeeklyKey, leaderboardCount, 0), AccountToken());
  LogInfo("_currentLeaderboardData: {}", currentLeaderboardData->size());
  TryWeeklyStep(CurrentWeek().Show(*currentLeaderboardData)).Forget();
  // Show has activated the views by now, so hiding must follow it; the list goes on filling out of
  // sight.
  CurrentWeek().Hide();
  ReportLoaded(true);
}

void Controller::WatchOwnScore() {
  const int own = IndexOfId(*leaderboardData, User::Id());
  const auto ownScore = own < 0 ? std::nullopt : leaderboardData->at(own).orderByReference;
  if (!ownScore) return scoreWatch.Dispose();
  scoreWatch =
      OnLaterValues(*ownScore).Subscribe([this](int score) { return TryWeeklyStep(OnUserScoreChanged(score)); });
}

Task<> Controller::OnUserScoreChanged(int score) {
  co_await DelayFrames(kFramesBeforeRerank, AccountToken());
  // Looked up after the wait, because the group can be replaced or reordered meanwhile.
  const int own = IndexOfId(*leaderboardData, User::Id());
  if (own < 0) co_return;
  leaderboardData->at(own).orderBy = score;
  SortByRank(*leaderboardData);
  ReportEntries(false);

  if (const WeekViews current = CurrentWeek(); !isLastWeek && current.podium->IsVisible()) {
    current.podium->SetLeaderboardData(*leaderboardData);
    current.podium->Refresh();
    co_await FillBelowPodium(current.list, *leaderboardData);
  } else if (const WeekViews last = LastWeek(); last.podium->IsVisible()) {
    last.list->RefreshRows();
    last.podium->Refresh();
  }
}

Task<> Controller::OnKey(std::string key) {
  if (key != "9" || !IsRunning()) co_return;
  co_await InitializeAndShowLastWeekLeaderboard();
  // The preload has already reported its entries as not from Continue, so a host that keeps that
  // flag can now bring up the finished week's views.
  ReportButton();
}

void Controller::ReportLoaded(bool isLoaded) const {
  if (whenLoadedCurrentData) whenLoadedCurrentData(isLoaded);
}

// Callers must have a loaded group, since leaderboardData is dereferenced when the hook is set.
void Controller::ReportEntries(bool fromContinue) const {
  if (getLeaderboardData) getLeaderboardData(*leaderboardData, fromContinue);
}

void Controller::ReportButton() const {
  if (onButtonPressed) onButtonPressed({LastWeek().list->GetObject(), LastWeek().podium->GetObject()});
}

ZEMBREL_COMPONENT(WeeklyUserLeaderboardViewController);

}  // namespace zembrel::social
