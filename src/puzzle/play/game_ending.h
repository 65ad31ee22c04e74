#pragma once

#include "effects/level_effects.h"
#include "puzzle/play/revive_dialog.h"
#include "puzzle/play/score_keeper.h"
#include "puzzle/play/tray.h"
#include "ui/ui_panel.h"

namespace zembrel::puzzle {

// Takes a game that has ended to its result screen, or through a revive back into play.
class GameEnding : public Component {
 public:
  static void Describe(Fields<GameEnding>& f);

  // No piece fits. The game stays in the save until the revive has been refused, so quitting meanwhile costs nothing.
  Task<> DealDead();
  // A daily level's targets are reached.
  Task<> DealEnd();
  // Call after a deal, in case none of its pieces fits.
  Task<> CheckDeadAfterDeal();

 private:
  // True once the revive's pieces are dealt and saved.
  Task<bool> PayForRevive(ReviveChoice choice);
  Task<bool> PayCoinsForRevive();
  void DealRevive();
  void Revive();
  Task<> ShowAdFailure();
  Task<> ToPanelOver();
  void ToPanelClassicOver();
  void ToPanelAdventureOver();

  Ref<ui::UIPanel> panel;
  Ref<GameSession> session;
  Ref<ScoreKeeper> scores;
  Ref<Tray> tray;
  Ref<ReviveDialog> revive;
  Ref<effects::BoardView> board;
  Ref<effects::LevelEffects> levelEffects;
  Ref<Object> parentNoLeftSpace;
  Ref<Object> parentAdFail;
};

}  // namespace zembrel::puzzle
