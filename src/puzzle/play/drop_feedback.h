#pragma once

#include "effects/clear_effects.h"
#include "effects/level_effects.h"
#include "effects/score_effects.h"
#include "puzzle/play/effect_theme.h"
#include "puzzle/play/score_keeper.h"
#include "puzzle/rules/drop.h"

namespace zembrel::puzzle {

// Turns what a drop did into what the player sees and hears.
class DropFeedback : public Component {
 public:
  static void Describe(Fields<DropFeedback>& f);

  // Starts all of it. The task ends when the board takes drops again: at once, unless an all-clear fills it.
  Task<> Show(const DropResult& drop);

 private:
  void OnCreate() override;
  void Eliminate(const DropResult& drop);
  Task<> FlyGem(CollectedGem gem);
  void Praise(const DropResult& drop);
  Task<> AnnounceCombo(DropResult drop);
  Task<> CelebrateAllClear(const DropResult& drop);

  Ref<GameSession> session;
  Ref<ScoreKeeper> scores;
  Ref<EffectTheme> theme;
  Ref<effects::BoardView> board;
  Ref<effects::GemCounters> uisLeftGem;
  Ref<effects::ScoreEffects> scoreEffects;
  Ref<effects::ClearEffects> clearEffects;
  Ref<effects::LevelEffects> levelEffects;
  Ref<Object> shaken;
};

}  // namespace zembrel::puzzle
