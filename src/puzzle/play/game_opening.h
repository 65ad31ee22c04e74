#pragma once

#include "effects/clear_effects.h"
#include "effects/intro/main_matrix.h"
#include "effects/score_effects.h"
#include "puzzle/play/game_ending.h"
#include "puzzle/play/tutorial.h"

namespace zembrel::puzzle {

// Chooses the game that the play screen runs (a daily level, the tutorial or classic; saved or new) and plays its
// intro, after which pieces can be dragged.
class GameOpening : public Component {
 public:
  static void Describe(Fields<GameOpening>& f);

  Task<> Start();

 private:
  void CommonStart(Game game);
  void OfferTray();
  Task<> StartTutorial(Game game, bool isContinueGame);
  Task<> StartClassic(Game game, bool isContinueGame);
  Task<> StartAdventure(Game game);
  Task<> LetPlayerIn();

  Ref<GameSession> session;
  Ref<PlayHud> hud;
  Ref<ScoreKeeper> scores;
  Ref<Tray> tray;
  Ref<Tutorial> tutorial;
  Ref<GameEnding> ending;
  Ref<effects::BoardView> board;
  Ref<effects::MainMatrix> mainMatrix;
  Ref<effects::ScoreEffects> scoreEffects;
  Ref<effects::ClearEffects> clearEffects;
  Ref<effects::LevelEffects> levelEffects;
};

}  // namespace zembrel::puzzle
