/*
 * Changes the running game by hand for one chosen option, then lets the play screen's own parts
 * bring the score, the counters and the end of the game into line.
 */
#include "older/play_debug_menu.h"

#include "older/game_ending.h"
#include "older/panel_game.h"
#include "older/piece_placement.h"
#include "older/scope.h"
#include "older/tray_dealer.h"

namespace zembrel::older {

ZEMBREL_COMPONENT(PlayDebugMenu);

void PlayDebugMenu::Describe(Fields<PlayDebugMenu>& f) { f.Add(FIELD(screen)); }

void PlayDebugMenu::Run(PlayDebugOption option) {
  SavedGame& game = screen->Game();
  if (game.gameData.isEnd) return;
  switch (option) {
    case PlayDebugOption::GameOver:
      screen->Ending().DealDead();
      screen->DebugMenu().TurnOff();
      break;
    case PlayDebugOption::Points: {
      const int points = DebugPoints(game.gameData, game.scoreModeData);
      // With no points to give, neither the score nor the checks are touched.
      if (points <= 0) break;
      screen->Placer().AddScore(points);
      screen->RefreshScore();
      // No piece was placed, so the tests for a won or lost game have to be asked for here.
      screen->Placer().RunPlacementChecks();
      break;
    }
    case PlayDebugOption::NewPieces: screen->Dealer().RefreshBottomShapes(); break;
    case PlayDebugOption::Combo:
      ++game.gameData.combo;
      game.gameData.noCombo = 0;
      break;
    case PlayDebugOption::ResetAndQuit: ResetAndQuit(); break;
    case PlayDebugOption::Ads: SwitchAds(); break;
    case PlayDebugOption::Gems: {
      // A game without gem data has no counters to take from.
      if (!game.gemModeData) break;
      const bool open = TakeDebugGems(*game.gemModeData);
      const std::vector<int>& left = game.gemModeData->targetGemLeft;
      for (size_t i = 0; i < left.size(); ++i) screen->Targets().RefreshGemLeftCountShow(static_cast<int>(i), left[i]);
      // The counters are redrawn either way, but the checks run only if the call returned true.
      if (open) screen->Placer().RunPlacementChecks();
      break;
    }
  }
}

}  // namespace zembrel::older
