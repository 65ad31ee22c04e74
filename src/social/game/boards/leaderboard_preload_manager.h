#pragma once

#include <memory>
#include <vector>

#include "engine/scene/component.h"
#include "social/ui/leaderboards/data/leader_board_view.h"

namespace zembrel::social {

// Reads the boards in the background, so that they open with their players already known.
//
// Fields: preloadLeaderboard, once for each board: <preloadLeaderboard leaderBoardView="BestWorldLeaderboardViewer"/>.
class LeaderboardPreloadManager : public Component {
 public:
  struct LeaderboardData {
    static void Describe(Fields<LeaderboardData>& f) { f.Add(FIELD(leaderBoardView)); }

    std::shared_ptr<ILeaderBoardView> leaderBoardView;
    bool isPreloaded = false;
  };

  static void Describe(Fields<LeaderboardPreloadManager>& f) { f.Add(FIELD(preloadLeaderboard)); }

  // Runs a pass now, one after each change of the player's total score, and one when the link comes back after a
  // pass that the lost link cut short or that left a mini-game not downloaded.
  void Init();
  // One pass: the boards that have never been tried, then the record cache's daily refresh, then the downloads of the
  // mini-games. A step that fails ends it, but for a lost or stalled link (offline or timed out), which the downloads
  // go on after; the boards are all waited for, and any one's other failure ends it. Ends with the downloads.
  Task<> OnTotalScoreChanged();

 private:
  std::vector<LeaderboardData> preloadLeaderboard;
  // Whether the last pass to end was cut short by a lost link, or left a game not downloaded.
  bool unfinished = false;
  // Whether the link was last seen cut, and how often it has come back since `Init`.
  bool wasCut = false;
  int linkReturns = 0;
};

}  // namespace zembrel::social
