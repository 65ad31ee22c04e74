/*
 * Loads the player's weekly group, decides whether a finished week's results are due, and switches
 * the tab between loading, failure, results and the running week. StartOver begins a run: it
 * cancels the previous one, fixes `weekKey` and starts Init, whose task is kept in `startUp` so
 * that entering the tab can wait for it. After a successful load, a score subscription refreshes
 * the board and a timed check starts over when the week turns. Work tied to one stay on the tab
 * ends with either the visit or the run.
 */
#include "social/game/weekly/weekly_user_leaderboard.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/leaderboards/lists/own_entry.h"

namespace zembrel::social {
namespace {

constexpr int kGroupSize = 20;
// Lower than any real rank, so as a last seen rank it never counts as a rise.
constexpr int kNoRank = 0;
// A change of week that is further off is noticed on entering the tab.
constexpr std::int64_t kLongestWatchSeconds = 3600;
constexpr float kContinueAreaSeconds = 0.5f;

DateTime Now() { return Container::NetworkTimestamp().SystemDate(); }

std::string CurrentWeekKey() { return EventWeekKey(Container::NetworkTimestamp().GetTime().utc); }

DbRef GetUserLatestCyclePath() { return OwnWeeklyData().Child("latestCycle"); }

int LastSeenRank() { return Provided<shell::GameConfigDao>().lastWeeklyRank; }

void StoreSeenRank(int rank) {
  auto& record = Provided<shell::GameConfigDao>();
  if (std::exchange(record.lastWeeklyRank, rank) != rank) record.Save();
}

// The area goes back to its place once hidden, so that the next results find it there.
Task<> SlideAway(Ref<Object> area, CancellationToken token) {
  const Vec2 place = area->AnchoredPosition();
  co_await TweenY(area, Space::Anchored, place.y - area->Size().y, kContinueAreaSeconds).KillOn(token);
  area->SetActive(false);
  area->SetAnchoredPosition(place);
}

}  // namespace

// Shifting the clock back makes the key turn at the event's hour: Monday 07:59 UTC counts as
// Sunday 23:59, still the old week.
std::string EventWeekKey(const DateTime& now) { return LeaderboardWeeklyKey(now.AddHours(-kEventHour)); }

DateTime NextWeekChange(const DateTime& now) {
  const EventPeriod week = GetCurrentPeriod(kWeeklyOpenDays, now);
  // The year is read after the shift. At 07:00 on 1 January the shifted year is still the old one,
  // so this gives 08:00 the same day, not a year later.
  const DateTime newYear = DateTime::Utc(now.AddHours(-kEventHour).Year() + 1, 1, 1, kEventHour);
  return std::min(week.start > now ? week.start : week.end, newYear);
}

void WeeklyUserLeaderboard::Describe(Fields<WeeklyUserLeaderboard>& f) {
  f.Add(FIELD(weeklyToggle))
      .Add(FIELD(currentWeekContent))
      .Add(FIELD(lastWeekContent))
      .Add(FIELD(eventCountdownTimer))
      .Add(FIELD(continueBtn))
      .Add(FIELD(loadingImage))
      .Add(FIELD(failedState))
      .Add(FIELD(starVFX))
      .Add(FIELD(currentViewMask))
      .Add(FIELD(tempStorage))
      .Method("Retry", &WeeklyUserLeaderboard::StartOver);
}

void WeeklyUserLeaderboard::OnWeeklyLeaderboardToggleClicked(bool isOn) {
  if (std::exchange(isToggleOn, isOn) == isOn) return;
  visit.Restart();
  if (!isOn) return;
  // This must come before the tokens are linked below, since StartOver replaces both the run's
  // token and `startUp`.
  if (state == State::Failed || weekKey != CurrentWeekKey()) StartOver();
  TryWeeklyStep(OnEnterView(CancellationSource::Linked(visit.Token(), run.Token()).Token())).Forget();
}

void WeeklyUserLeaderboard::OnFirstFrame() {
  continueBtn->onClick.Subscribe(this, [this] { return OnContinueButtonClick(run.Token()); });
  Container::Instance()->OnRequireReload().Subscribe(this, [this] { StartOver(); });
  // Set before the first start, or StartOver would take the player for another account and wipe
  // the stored rank.
  playerId = User::Id();
  StartOver();
  if (!weeklyToggle) return;
  weeklyToggle->onValueChanged.Subscribe(this, [this](bool isOn) { OnWeeklyLeaderboardToggleClicked(isOn); });
  OnWeeklyLeaderboardToggleClicked(weeklyToggle->IsOn());
}

// Also on coming back from a game with the tab still chosen.
void WeeklyUserLeaderboard::OnEnable() {
  // `state` is Loading until the first load ends, so this cannot start a run ahead of
  // OnFirstFrame, when `weekKey` is still empty.
  if (state != State::Loading && HasWeekTurned()) StartOver();
  ShowCountdown();
}

void WeeklyUserLeaderboard::OnDestroy() {
  scoreWatch.Dispose();
  run.Cancel();
}

void WeeklyUserLeaderboard::StartOver() {
  scoreWatch.Dispose();
  const CancellationToken token = run.Restart();
  // Another account's rank is nothing to rise from.
  if (std::exchange(playerId, User::Id()) != User::Id()) StoreSeenRank(kNoRank);
  weekKey = CurrentWeekKey();
  userRank = kNoRank;
  startUp = Init(token);
}

Task<> WeeklyUserLeaderboard::Init(CancellationToken token) {
  SetState(State::Loading);
  if (co_await TryWeeklyStep(LoadWeeks(token))) {
    WatchOwnScore();
    CheckForNextActivityPeriod(token).Forget();
  } else {
    SetState(State::Failed);
  }
}

Task<> WeeklyUserLeaderboard::LoadWeeks(CancellationToken token) {
  latestWeeklyKey = co_await WithCancellation(DefaultTimeout(GetStringValueAsync(GetUserLatestCyclePath())), token);
  const bool isLastWeek = CheckIsLastWeek();
  // Loaded even when results are due, so that the board and `userRank` are ready when the player
  // continues.
  co_await RefreshCurrentWeekView(token);
  if (isLastWeek) {
    const WeeklyGroup results = co_await WithCancellation(LoadWeeklyGroup(latestWeeklyKey, kGroupSize), token);
    lastWeekContent->Show(results);
    SetState(State::Results);
  } else {
    SetState(State::CurrentWeek);
    currentWeekContent->MoveViewToCurrentRanking(userRank);
  }
}

// True when the week last seen has ended and its results are due. With no week on record there is
// nothing to show, so the running week is stored as seen.
bool WeeklyUserLeaderboard::CheckIsLastWeek() {
  if (latestWeeklyKey.empty()) {
    MarkWeekSeen();
    return false;
  }
  LogInfo("weeklyKey:{}", weekKey);
  return HasWeekEnded(latestWeeklyKey, weekKey, Container::NetworkTimestamp().GetTime().isInternetTime);
}

void WeeklyUserLeaderboard::MarkWeekSeen() {
  latestWeeklyKey = weekKey;
  SendUnawaited(SetValueAsync(GetUserLatestCyclePath(), latestWeeklyKey));
}

Task<> WeeklyUserLeaderboard::RefreshCurrentWeekView(CancellationToken token) {
  leaderboardData = co_await WithCancellation(LoadWeeklyGroup(weekKey, kGroupSize), token);
  // The index counts from 0 and the rank from 1. A player who is not found keeps the previous
  // `userRank`.
  if (const int index = IndexOfId(leaderboardData, User::Id()); index >= 0) userRank = index + 1;
  currentWeekContent->Show(leaderboardData);
}

// A change 7200 s away is left to the checks on entering the tab, while one 1800 s away is waited
// for here. If the week turned during the load, `next` is already the following change, so
// HasWeekTurned decides and the wait ends at once.
Task<> WeeklyUserLeaderboard::CheckForNextActivityPeriod(CancellationToken token) {
  const DateTime now = Now();
  const DateTime next = NextWeekChange(now);
  const auto seconds = static_cast<std::int64_t>((next - now).TotalSeconds());
  LogInfo("当前时间: {}, 目标时间: {}, 间隔秒数: {}", now.ToIso(), next.ToIso(), seconds);
  // By the clock, since game time stands still while the game is minimised. It may have turned during the load.
  if (seconds > kLongestWatchSeconds && !HasWeekTurned()) co_return;
  co_await WaitUntil([this] { return HasWeekTurned(); }, token);
  // Cancels the run that this task belongs to, so nothing may follow it.
  StartOver();
}

void WeeklyUserLeaderboard::WatchOwnScore() {
  scoreWatch = OnLaterValues(DBCache::WeeklyScore(User::Id(), weekKey)).Subscribe([this] {
    return TryWeeklyStep(OnScoreChanged());
  });
}

Task<> WeeklyUserLeaderboard::OnScoreChanged() {
  // While results wait to be dismissed the stored week stays the old one, so the refresh is
  // skipped; OnContinueButtonClick makes up for it.
  if (!CheckIsLastWeek()) co_await RefreshCurrentWeekView(run.Token());
}

Task<> WeeklyUserLeaderboard::OnEnterView(CancellationToken token) {
  co_await WithCancellation(startUp, token);
  if (state != State::CurrentWeek) co_return;
  co_await RefreshCurrentWeekView(token);
  ShowCountdown();

  // Copied because a score change may alter `userRank` during the climb, and the rank stored below
  // must be the one that was played.
  const int rank = userRank;
  if (rank == kNoRank) co_return;
  // The group may be smaller than the one in which the rank was stored: with 15 stored, 12 members
  // and a rank of 5, the climb starts from 12. A stored 0 stays 0 and only scrolls the board.
  const int lastRank = std::min(LastSeenRank(), static_cast<int>(leaderboardData.size()));
  if (rank >= lastRank) {
    currentWeekContent->MoveViewToCurrentRanking(rank);
  } else if (rank > kPodiumSize) {
    co_await currentWeekContent->PlayRankUpBelowPodium(lastRank, rank, token);
  } else {
    currentWeekContent->PlayRankUpOntoPodium(rank).Forget();
  }
  StoreSeenRank(rank);
}

Task<> WeeklyUserLeaderboard::OnContinueButtonClick(CancellationToken token) {
  if (state != State::Results) co_return;
  MarkWeekSeen();
  // A rank of the finished week is nothing to rise from.
  StoreSeenRank(userRank);

  // Set directly, because SetState would hide both boards and the button's area at once. It also
  // comes before the first wait, so a second press is ignored.
  state = State::ChangingOver;
  currentViewMask->SetActive(true);
  SlideAway(continueBtn->GetObject().Parent(), token).Forget();
  const auto announceNewWeek = [this] {
    starVFX->SetActive(true);
    ShowCountdown();
  };
  co_await PlayChangeWeekAnim(lastWeekContent, currentWeekContent, announceNewWeek, token);
  SetState(State::CurrentWeek);
  // Points may have been won while the results were waiting.
  co_await TryWeeklyStep(RefreshCurrentWeekView(token));
}

bool WeeklyUserLeaderboard::HasWeekTurned() const { return EventWeekKey(Now()) != weekKey; }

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

// The cap matters around New Year, when the key changes on 1 January although the weekly period
// may run on for days.
void WeeklyUserLeaderboard::ShowCountdown() const {
  if (state == State::Results) return eventCountdownTimer->RefreshTimer(std::nullopt);
  eventCountdownTimer->RefreshTimer(kWeeklyOpenDays);
  eventCountdownTimer->EndNoLaterThan(NextWeekChange(Now()).UnixMillis());
}

ZEMBREL_COMPONENT(WeeklyUserLeaderboard);

}  // namespace zembrel::social
