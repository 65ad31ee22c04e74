#include "social/game/weekly/weekly_user_leaderboard.h"

#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "shell/save/game_config_dao.h"
#include "shell/service_locator.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/leaderboards/lists/own_entry.h"

namespace zembrel::social {
namespace {

constexpr int kGroupSize = 20;
// A change of week that is further off is noticed at the next start.
constexpr std::int64_t kLongestWatchSeconds = 3600;
constexpr float kContinueAreaSeconds = 0.5f;

DateTime Now() { return Container::NetworkTimestamp().SystemDate(); }

std::string CurrentWeekKey() { return EventWeekKey(Container::NetworkTimestamp().GetTime().utc); }

DbRef GetUserLatestCyclePath() { return OwnWeeklyData().Child("latestCycle"); }

int LastSeenRank() { return shell::GetService<shell::GameConfigDao>().lastWeeklyRank; }

void StoreSeenRank(int rank) {
  auto& record = shell::GetService<shell::GameConfigDao>();
  if (rank > 0 && std::exchange(record.lastWeeklyRank, rank) != rank) record.Save();
}

Task<> SlideAway(Ref<Object> area) {
  const Vec2 place = area->AnchoredPosition();
  co_await TweenY(area, Space::Anchored, place.y - area->Size().y, kContinueAreaSeconds);
  area->SetActive(false);
  area->SetAnchoredPosition(place);
}

}  // namespace

std::string EventWeekKey(const DateTime& now) { return LeaderboardWeeklyKey(now.AddHours(-kEventHour)); }

DateTime NextWeekChange(const DateTime& now) {
  const EventPeriod week = GetCurrentPeriod(kWeeklyOpenDays, now);
  return week.start > now ? week.start : week.end;
}

void WeeklyUserLeaderboard::Describe(Fields<WeeklyUserLeaderboard>& f) {
  f.Add("weeklyToggle", &WeeklyUserLeaderboard::weeklyToggle)
      .Add("currentWeekContent", &WeeklyUserLeaderboard::currentWeekContent)
      .Add("lastWeekContent", &WeeklyUserLeaderboard::lastWeekContent)
      .Add("eventCountdownTimer", &WeeklyUserLeaderboard::eventCountdownTimer)
      .Add("continueBtn", &WeeklyUserLeaderboard::continueBtn)
      .Add("loadingImage", &WeeklyUserLeaderboard::loadingImage)
      .Add("failedState", &WeeklyUserLeaderboard::failedState)
      .Add("starVFX", &WeeklyUserLeaderboard::starVFX)
      .Add("currentViewMask", &WeeklyUserLeaderboard::currentViewMask)
      .Method("Retry", &WeeklyUserLeaderboard::Retry);
}

void WeeklyUserLeaderboard::OnWeeklyLeaderboardToggleClicked(bool isOn) {
  if (std::exchange(isToggleOn, isOn) == isOn) return;
  const CancellationToken token = CancellationSource::Linked(visit.Restart(), DestroyToken()).Token();
  if (!isOn) return;
  Retry();
  TryWeeklyStep(OnEnterView(token)).Forget();
}

void WeeklyUserLeaderboard::OnFirstFrame() {
  continueBtn->onClick.Subscribe(this, [this] { return OnContinueButtonClick(); });
  Container::Instance()->OnRequireReload().Subscribe(this, [this] { StartOver(); });
  startUp = Init();
  if (!weeklyToggle) return;
  weeklyToggle->onValueChanged.Subscribe(this, [this](bool isOn) { OnWeeklyLeaderboardToggleClicked(isOn); });
  OnWeeklyLeaderboardToggleClicked(weeklyToggle->IsOn());
}

void WeeklyUserLeaderboard::Retry() {
  if (state == State::Failed) startUp = Init();
}

void WeeklyUserLeaderboard::StartOver() {
  visit.Cancel();
  scoreWatch.Dispose();
  startUp = Init();
}

Task<> WeeklyUserLeaderboard::Init() {
  SetState(State::Loading);
  if (co_await TryWeeklyStep(LoadWeeks())) {
    WatchOwnScore();
    CheckForNextActivityPeriod().Forget();
  } else {
    SetState(State::Failed);
  }
}

Task<> WeeklyUserLeaderboard::LoadWeeks() {
  latestWeeklyKey = co_await DefaultTimeout(GetStringValueAsync(GetUserLatestCyclePath()));
  const bool isLastWeek = CheckIsLastWeek();
  co_await LoadCurrentGroup();
  currentWeekContent->Show(leaderboardData);
  if (isLastWeek) {
    const WeeklyGroup results = co_await LoadWeeklyGroup(latestWeeklyKey, kGroupSize);
    lastWeekContent->Show(results);
    SetState(State::Results);
  } else {
    SetState(State::CurrentWeek);
    currentWeekContent->MoveViewToCurrentRanking(userRank);
  }
}

bool WeeklyUserLeaderboard::CheckIsLastWeek() {
  if (latestWeeklyKey.empty()) {
    MarkWeekSeen();
    return false;
  }
  const std::string key = CurrentWeekKey();
  LogInfo("weeklyKey:{}", key);
  return key != latestWeeklyKey;
}

void WeeklyUserLeaderboard::MarkWeekSeen() {
  latestWeeklyKey = CurrentWeekKey();
  SendUnawaited(SetValueAsync(GetUserLatestCyclePath(), latestWeeklyKey));
}

Task<> WeeklyUserLeaderboard::LoadCurrentGroup() {
  leaderboardData = co_await WithCancellation(LoadWeeklyGroup(CurrentWeekKey(), kGroupSize), DestroyToken());
  if (const int index = IndexOfId(leaderboardData, User::Id()); index >= 0) userRank = index + 1;
}

Task<> WeeklyUserLeaderboard::CheckForNextActivityPeriod() {
  const CancellationToken token = CancellationSource::Linked(weekChange.Restart(), DestroyToken()).Token();
  const DateTime now = Now();
  const DateTime next = NextWeekChange(now);
  const auto seconds = static_cast<std::int64_t>((next - now).TotalSeconds());
  LogInfo("当前时间: {}, 目标时间: {}, 间隔秒数: {}", now.ToIso(), next.ToIso(), seconds);
  if (seconds > kLongestWatchSeconds) co_return;
  // By the clock, since game time stands still while the game is minimised.
  co_await WaitUntil([this, next] { return Now() >= next && state != State::ChangingOver; }, token);
  StartOver();
}

void WeeklyUserLeaderboard::WatchOwnScore() {
  const DbRef score = DBCache::WeeklyScore(User::Id(), CurrentWeekKey());
  scoreWatch = OnLaterValues(score).Subscribe([this] { return TryWeeklyStep(OnScoreChanged()); });
}

Task<> WeeklyUserLeaderboard::OnScoreChanged() {
  if (CheckIsLastWeek()) co_return;
  co_await LoadCurrentGroup();
  currentWeekContent->Show(leaderboardData);
}

Task<> WeeklyUserLeaderboard::OnEnterView(CancellationToken token) {
  co_await WithCancellation(startUp, token);
  if (state != State::CurrentWeek) co_return;
  co_await WithCancellation(LoadCurrentGroup(), token);
  currentWeekContent->Show(leaderboardData);
  ShowCountdown();

  const int rank = userRank;
  const int lastRank = std::min(LastSeenRank(), static_cast<int>(leaderboardData.size()));
  const bool hasRisen = rank > 0 && rank < lastRank;
  if (!hasRisen) {
    currentWeekContent->MoveViewToCurrentRanking(rank);
  } else if (rank > kPodiumSize) {
    co_await currentWeekContent->PlayRankUpBelowPodium(lastRank, rank, token);
  } else {
    currentWeekContent->PlayRankUpOntoPodium(rank).Forget();
  }
  StoreSeenRank(rank);
}

Task<> WeeklyUserLeaderboard::OnContinueButtonClick() {
  if (state != State::Results) co_return;
  MarkWeekSeen();
  WatchOwnScore();
  // A rank of the finished week is nothing to rise from.
  StoreSeenRank(userRank);

  state = State::ChangingOver;
  currentViewMask->SetActive(true);
  SlideAway(continueBtn->GetObject().Parent()).Forget();
  co_await PlayChangeWeekAnim(lastWeekContent, currentWeekContent, [this] {
    starVFX->SetActive(true);
    ShowCountdown();
  });
  SetState(State::CurrentWeek);
}

void WeeklyUserLeaderboard::SetState(State value) {
  state = value;
  loadingImage->SetActive(state == State::Loading);
  failedState->SetActive(state == State::Failed);
  currentWeekContent->GetObject().SetActive(state == State::CurrentWeek);
  lastWeekContent->GetObject().SetActive(state == State::Results);
  continueBtn->GetObject().Parent()->SetActive(state == State::Results);
  currentViewMask->SetActive(false);
  starVFX->SetActive(false);
  ShowCountdown();
}

void WeeklyUserLeaderboard::ShowCountdown() const {
  eventCountdownTimer->RefreshTimer(state == State::Results ? std::nullopt : std::optional(kWeeklyOpenDays));
}

ZEMBREL_COMPONENT(WeeklyUserLeaderboard);

}  // namespace zembrel::social
