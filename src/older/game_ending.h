#pragma once

#include "engine/async/task.h"
#include "engine/scene/component.h"

namespace zembrel::older {

class PanelGame;

// The end of a play screen's game. A board where no offered piece fits counts the classic game, drops the saved game
// and makes a revive offer when the game still has one and qualifies, or goes down the result road: the game-over
// sound, the board filling up, the no-space notice, maybe an interstitial, and the classic or daily result screen. A
// daily level won counts the day's completion and its gems and goes to the daily result.
class GameEnding : public Component {
 public:
  static void Describe(Fields<GameEnding>& f);

  void DealDead();
  // A daily level's win counts the moment it is decided: the day's new cell and the level's gems are written before
  // the win's show, which a kill may cut short. `DealEnd` then takes the player to the result.
  void CountWin();
  void DealEnd();

 private:
  // Deals three pieces as for a low score, and play goes on; the game counts as not yet played.
  void Revive(int classicPlayCountBefore);
  void ToPanelOver();
  Task<> ResultRoad(CancellationSource cts);
  Task<> AdventureOverRoad(CancellationSource cts);
  void ToPanelAdventureOver();

  Ref<PanelGame> screen;
};

}  // namespace zembrel::older
