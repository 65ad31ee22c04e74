#pragma once

#include "engine/canvas/toggle.h"
#include "social/game/weekly/event_countdown.h"
#include "social/game/weekly/week_board.h"

namespace zembrel::social {

// The key of the event's week, which turns on Monday at 08:00 UTC.
std::string EventWeekKey(const DateTime& now);
// The first Monday 08:00 UTC after `now`.
DateTime NextWeekChange(const DateTime& now);

// The weekly event's tab. It keeps the running week's group live, shows a finished week's results once, and plays the
// player's rise since the tab was last entered. Its work goes on while its object is switched off.
//
// Fields: weeklyToggle (the tab; optional); currentWeekContent, lastWeekContent; eventCountdownTimer; continueBtn (its
// parent slides away with it); loadingImage; failedState; starVFX and currentViewMask (on while the weeks change over).
// Method: Retry.
class WeeklyUserLeaderboard : public Component {
 public:
  static void Describe(Fields<WeeklyUserLeaderboard>& f);

  void OnWeeklyLeaderboardToggleClicked(bool isOn);

 private:
  enum class State { Loading, Failed, CurrentWeek, Results, ChangingOver };

  void OnFirstFrame() override;
  void OnEnable() override { ShowCountdown(); }
  void OnDestroy() override { scoreWatch.Dispose(); }

  void Retry();
  // For a new week, or another account.
  void StartOver();
  Task<> Init();
  Task<> LoadWeeks();
  bool CheckIsLastWeek();
  void MarkWeekSeen();
  Task<> LoadCurrentGroup();
  Task<> CheckForNextActivityPeriod();
  void WatchOwnScore();
  Task<> OnScoreChanged();
  Task<> OnEnterView(CancellationToken token);
  Task<> OnContinueButtonClick();
  void SetState(State value);
  void ShowCountdown() const;

  Ref<Toggle> weeklyToggle;
  Ref<WeekBoard> currentWeekContent;
  Ref<WeekBoard> lastWeekContent;
  Ref<EventCountdownTimer> eventCountdownTimer;
  Ref<Button> continueBtn;
  Ref<Object> loadingImage;
  Ref<Object> failedState;
  Ref<Object> starVFX;
  Ref<Object> currentViewMask;

  State state = State::Loading;
  Task<> startUp;
  // The week that the player last saw as the running one.
  std::string latestWeeklyKey;
  WeeklyGroup leaderboardData;
  // From 1; -1 until the player has been found in the group.
  int userRank = -1;
  bool isToggleOn = false;
  Subscription scoreWatch;
  CancellationSource visit;
  CancellationSource weekChange;
};

}  // namespace zembrel::social
