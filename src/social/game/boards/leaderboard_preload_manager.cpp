#include "social/game/boards/leaderboard_preload_manager.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "services/minigames/mini_game_manager.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/follow_account.h"
#include "social/ui/leaderboards/data/data_cache_manager.h"

namespace zembrel::social {

void LeaderboardPreloadManager::Init() {
  const auto totals = FollowAccount([] { return OnLongValueChangedAsObservable(User::GetReference("totalScore")); });
  totals.Subscribe(this, [this] { return OnTotalScoreChanged(); });
}

Task<> LeaderboardPreloadManager::OnTotalScoreChanged() {
  std::vector<Task<>> preloads;
  for (LeaderboardData& board : preloadLeaderboard) {
    if (!std::exchange(board.isPreloaded, true)) preloads.push_back(board.leaderBoardView->Preload());
  }
  co_await WhenAll(preloads);

  LogInfo("Start Refresh RecordCache");
  co_await RecordCache().Refresh();
  LogInfo("Complete Refresh RecordCache");

  if (const auto miniGames = World::Current().FindComponent<services::MiniGameManager>()) {
    miniGames->Downloading().Forget();
  }
}

ZEMBREL_COMPONENT(LeaderboardPreloadManager);

}  // namespace zembrel::social
