#pragma once

#include <array>
#include <functional>

#include "engine/canvas/button.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"
#include "social/ui/leaderboards/weekly/weekly_group.h"
#include "social/ui/leaderboards/weekly/weekly_views.h"

namespace zembrel::social {

// The social layer's own weekly screen: a podium and a recycled list for the running week, and another pair for a week
// that has ended since the player last looked. Its host sets the hooks, calls `LoadCurrentDataWhenIsLastWeek`, and
// swaps the pairs after Continue. The key 9 shows the stored week as if it had ended. A stored week later than the
// clock's has not ended: it is shown as the running week. When another account signs in, the screen loads that
// account's week.
//
// It stores its group in the same node as the game's weekly event, so one game uses only one of the two.
//
// Fields: leaderboardCount (100); preloadDataLevel (5; nothing is loaded below it);
// lastWeeklyUserMasterLeaderboardView, lastWeeklyUserLeaderboardView, currentWeeklyUserMasterLeaderboardView,
// currentWeeklyUserLeaderboardView; continueBtn, claimBtn, loadingPanel, failedState. Method: Retry.
class WeeklyUserLeaderboardViewController : public Component {
 public:
  static void Describe(Fields<WeeklyUserLeaderboardViewController>& f);

  // Loads the week that the player last saw.
  Task<> PreloadLeaderboardData();
  // Fills the running week's views, and leaves them hidden.
  Task<> LoadCurrentDataWhenIsLastWeek();
  Task<> InitializeAndShowLastWeekLeaderboard();
  // Moves on to the running week, once that has loaded. Where that week has ended meanwhile, its results are shown in
  // place of those before it, and the host hears of them as not from Continue before it hears of the button.
  Task<> OnContinueBtn();

  // Continue does nothing unless this is set and answers true.
  std::function<bool()> checkIsOnline;
  // The other hooks are optional. After every check of the week:
  std::function<void(const std::string& weekKey, bool isLastWeek)> getWeeklyCycleData;
  // With the finished week's list and podium.
  std::function<void(std::array<Ref<Object>, 2>)> onButtonPressed;
  // False when a load starts, true when the week on show is ready.
  std::function<void(bool)> whenLoadedCurrentData;
  std::function<void(const WeeklyGroup& entries, bool fromContinue)> getLeaderboardData;

 private:
  struct WeekViews {
    Task<> Show(WeeklyGroup entries) const;
    void Hide() const;

    Ref<WeeklyUserMasterLeaderboardView> podium;
    Ref<RecycledOpUserLeaderboardView> list;
  };

  void OnCreate() override;
  // Another account has its own group, and its own week last seen.
  void OnReload();
  // Cancelled when another account signs in, or the screen goes.
  CancellationToken AccountToken() const { return account.Token(); }
  void OnEnable() override { ShowWhenLoaded(RunningToken()).Forget(); }
  void OnDestroy() override { scoreWatch.Dispose(); }

  WeekViews LastWeek() const { return {lastWeeklyUserMasterLeaderboardView, lastWeeklyUserLeaderboardView}; }
  WeekViews CurrentWeek() const { return {currentWeeklyUserMasterLeaderboardView, currentWeeklyUserLeaderboardView}; }
  Task<> PreloadOrOfferRetry();
  Task<bool> HasLevelToPlay() const;
  Task<> CheckWeeklyKey();
  Task<> ShowWhenLoaded(CancellationToken token);
  Task<> LoadCurrentData();
  void WatchOwnScore();
  Task<> OnUserScoreChanged(int score);
  Task<> OnKey(std::string key);
  void ReportLoaded(bool isLoaded) const;
  void ReportEntries(bool fromContinue) const;
  void ReportButton() const;

  int leaderboardCount = 100;
  int preloadDataLevel = 5;
  Ref<WeeklyUserMasterLeaderboardView> lastWeeklyUserMasterLeaderboardView;
  Ref<RecycledOpUserLeaderboardView> lastWeeklyUserLeaderboardView;
  Ref<WeeklyUserMasterLeaderboardView> currentWeeklyUserMasterLeaderboardView;
  Ref<RecycledOpUserLeaderboardView> currentWeeklyUserLeaderboardView;
  Ref<Button> continueBtn;
  Ref<Button> claimBtn;
  Ref<Object> loadingPanel;
  Ref<Object> failedState;

  // Of the week that the screen stands on, and of the one that ran at the last check.
  std::string weeklyKey;
  std::string currentWeeklyKey;
  bool isLastWeek = false;
  std::optional<WeeklyGroup> leaderboardData;
  // Only while the screen stands on a finished week.
  std::optional<WeeklyGroup> currentLeaderboardData;
  Task<> currentLoad;
  Subscription scoreWatch;
  std::string accountId;
  CancellationSource account;
};

}  // namespace zembrel::social
