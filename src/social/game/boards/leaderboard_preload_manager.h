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

  // Runs a pass now, and one after each change of the player's total score.
  void Init();
  // One pass: the boards that have never been tried, then the record cache's daily refresh, then the downloads of the
  // mini-games. A step that fails ends it.
  Task<> OnTotalScoreChanged();

 private:
  std::vector<LeaderboardData> preloadLeaderboard;
};

}  // namespace zembrel::social
