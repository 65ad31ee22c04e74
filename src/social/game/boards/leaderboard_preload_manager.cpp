#include "social/game/boards/leaderboard_preload_manager.h"

#include <algorithm>

#include "engine/async/wait.h"
#include "engine/core/errors.h"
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
  OnConnectionStateChangedAsObservable().Subscribe(this, [this](bool connected) {
    const bool cameBack = connected && wasCut;
    wasCut = !connected;
    if (!cameBack) return;
    ++linkReturns;
    if (std::exchange(unfinished, false)) OnTotalScoreChanged().Forget();
  });
}

Task<> LeaderboardPreloadManager::OnTotalScoreChanged() {
  // A lost link that keeps the boards from being read does not keep the games from being downloaded: their rows say
  // whether that failed too, and the pass is run again once the link is back.
  const int linkReturnsBefore = linkReturns;
  std::exception_ptr linkLost;
  try {
    std::vector<Task<>> preloads;
    for (LeaderboardData& board : preloadLeaderboard) {
      if (!std::exchange(board.isPreloaded, true)) preloads.push_back(board.leaderBoardView->Preload());
    }
    // Every board is waited for and judged: any failure but a lost or stalled link ends the pass, whichever board
    // it came from. The one that the pass ends with is reported as it ends; the others are logged here.
    std::vector<std::exception_ptr> failures;
    for (const Task<>& preload : preloads) {
      try {
        co_await preload;
      } catch (...) {
        failures.push_back(std::current_exception());
      }
    }
    if (!failures.empty()) {
      const auto ending = std::ranges::find_if_not(failures, IsLinkFailure);
      const std::exception_ptr failure = ending != failures.end() ? *ending : failures.front();
      for (const std::exception_ptr& other : failures) {
        if (other == failure) continue;
        Log(IsLinkFailure(other) ? LogLevel::Warning : LogLevel::Error,
            fmt::format("A board could not be preloaded: {}", ErrorMessage(other)));
      }
      std::rethrow_exception(failure);
    }

    LogInfo("Start Refresh RecordCache");
    co_await RecordCache().Refresh();
    LogInfo("Complete Refresh RecordCache");
  } catch (const Offline&) {
    linkLost = std::current_exception();
  } catch (const TimedOut&) {
    linkLost = std::current_exception();
  }

  std::ptrdiff_t gamesMissing = 0;
  if (const auto miniGames = World::Current().FindComponent<services::MiniGameManager>()) {
    const auto countMissing = [&] {
      return std::ranges::count_if(miniGames->games, [](const auto& game) { return !game->IsGameDownload(); });
    };
    // A game that comes through shows that the link works again, which a stalled link that comes back does not
    // otherwise tell: those that failed before it are tried once more.
    for (std::ptrdiff_t before = -1; (gamesMissing = countMissing()) > 0 && gamesMissing != before;) {
      before = gamesMissing;
      co_await miniGames->Downloading();
    }
  }
  if (linkLost || gamesMissing > 0) {
    // A link that came back while this pass ran is not waited for again.
    if (linkReturns != linkReturnsBefore) {
      OnTotalScoreChanged().Forget();
    } else {
      unfinished = true;
    }
  }
  if (linkLost) std::rethrow_exception(linkLost);
}

ZEMBREL_COMPONENT(LeaderboardPreloadManager);

}  // namespace zembrel::social
