/*
 * Holds the running game together with the cancellation source that its waits depend on. Begin
 * swaps both, and a deal always ends in a save.
 */
#include "puzzle/play/game_session.h"

#include "puzzle/play/play_services.h"
#include "puzzle/play/saved_game.h"
#include "puzzle/rules/shape_catalogue.h"

namespace zembrel::puzzle {

ZEMBREL_COMPONENT(GameSession);

// From the clock, not from the system's entropy, so that a driven game repeats itself.
void GameSession::OnCreate() { shuffleRandom.Seed(Time::Now().time_since_epoch().count()); }

void GameSession::Begin(Game next) {
  // Before the swap, so that the old game's waits are cancelled and the drag flag is cleared on
  // the old game, not on the new one.
  Abandon();
  running = CancellationSource::Linked(DestroyToken());
  game = std::move(next);
  pendingBonus = 0;
  openedAtItsEnd = false;
}

void GameSession::Abandon() {
  running.Cancel();
  game.gameData.enableDrag = false;
}

Task<> GameSession::HoldDuring(Task<> fill) {
  game.gameData.inFillAnim = true;
  co_await fill;
  game.gameData.inFillAnim = false;
}

void GameSession::RefreshBottomShapes(int useScore) {
  const auto& catalogue = Provided<BottleMatrixManager>();
  Dealer dealer(Tables(), catalogue, Dao().classicDifficultyConfig, Shared<Random>(), shuffleRandom);
  dealer.RefreshBottomShapes(game, useScore);
  SavingStatus();
}

void GameSession::SavingStatus() const {
  shell::GameConfigDao& dao = Dao();
  StoreGame(game, dao);
  // Added to the stored copy only, after StoreGame has written it: a score of 500 with 30 pending
  // is saved as 530, while the game keeps 500 until the award.
  dao.gameData->normalScore += pendingBonus;
  dao.Save();
}

}  // namespace zembrel::puzzle
