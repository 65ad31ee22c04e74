#pragma once

#include "engine/canvas/toggle.h"
#include "social/game/weekly/event_countdown.h"
#include "social/game/weekly/week_board.h"

namespace zembrel::social {

// The key of the event's week, which turns on Monday at 08:00 UTC.
std::string EventWeekKey(const DateTime& now);
// When that key next changes: on the first Monday after `now`, or on 1 January, since the key holds the calendar year.
DateTime NextWeekChange(const DateTime& now);

// The weekly event's tab. It keeps the running week's group live, shows a finished week's results once, and plays the
// player's rise since the tab was last entered. Its work goes on while its object is switched off.
//
// Fields: weeklyToggle (the tab; optional); currentWeekContent, lastWeekContent; eventCountdownTimer; continueBtn (its
// parent slides away with it); loadingImage; failedState; starVFX and currentViewMask (on while the weeks change over);
// tempStorage. Method: Retry.
class WeeklyUserLeaderboard : public Component {
 public:
  static void Describe(Fields<WeeklyUserLeaderboard>& f);

  void OnWeeklyLeaderboardToggleClicked(bool isOn);
  // Where a podium slot may park its pictures; see `WeeklyMasterLeaderboardAnim::ReSetPos`.
  const Ref<Object>& TempStorage() const { return tempStorage; }

 private:
  enum class State { Loading, Failed, CurrentWeek, Results, ChangingOver };

  void OnFirstFrame() override;
  void OnEnable() override;
  void OnDestroy() override;

  // Ends whatever is under way and loads again: for a new week, another account, or after a failure.
  void StartOver();
  Task<> Init(CancellationToken token);
  Task<> LoadWeeks(CancellationToken token);
  bool CheckIsLastWeek();
  void MarkWeekSeen();
  Task<> RefreshCurrentWeekView(CancellationToken token);
  Task<> CheckForNextActivityPeriod(CancellationToken token);
  void WatchOwnScore();
  Task<> OnScoreChanged();
  Task<> OnEnterView(CancellationToken token);
  Task<> OnContinueButtonClick(CancellationToken token);
  bool HasWeekTurned() const;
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
  Ref<Object> tempStorage;

  State state = State::Loading;
  Task<> startUp;
  // Whose event this is, and the week that was running, at the last start.
  std::string playerId;
  std::string weekKey;
  // The week that the player last saw as the running one.
  std::string latestWeeklyKey;
  WeeklyGroup leaderboardData;
  // From 1; 0 until the player has been found in the group.
  int userRank = 0;
  bool isToggleOn = false;
  Subscription scoreWatch;
  // Of all that belongs to the last start, and to this stay on the tab.
  CancellationSource run;
  CancellationSource visit;
};

}  // namespace zembrel::social
