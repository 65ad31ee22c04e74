#pragma once

#include "engine/core/random.h"
#include "engine/scene/scene.h"
#include "puzzle/rules/dealer.h"
#include "puzzle/rules/game.h"

namespace zembrel::puzzle {

// The game that the play screen is running. The screen's other parts read and change it here.
class GameSession : public Component {
 public:
  void Begin(Game next);
  // Stops whatever waits on `Token`, and takes no more drags.
  void Abandon();
  // Every wait of a game's flow takes this, so that none of them outlasts a replay or the screen.
  CancellationToken Token() const { return running.Token(); }

  bool CanDrag() const { return game.gameData.enableDrag && !game.gameData.isEnd && !game.gameData.inFillAnim; }

  // Takes no drags until the fill animation has ended.
  Task<> HoldDuring(Task<> fill);

  // Deals and saves.
  void RefreshBottomShapes(int useScore = kScoreOfGame);
  // Not for a game that has been recorded as won or lost: it would come back, and count again.
  void SavingStatus() const;

  Game game;
  // Combo bonuses that are earned but not yet announced. A save counts them, so quitting cannot lose them.
  int pendingBonus = 0;
  // The game opened with nothing that fits: it came back at its revive offer, and its end may have been counted before
  // the app closed.
  bool openedAtItsEnd = false;

 private:
  void OnCreate() override;

  CancellationSource running;
  Random shuffleRandom;
};

}  // namespace zembrel::puzzle
