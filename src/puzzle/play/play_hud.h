#pragma once

#include "effects/hud/gem_counters.h"
#include "effects/hud/ui_thing_left_score.h"
#include "puzzle/rules/game.h"

namespace zembrel::puzzle {

// Decides which buttons and displays surround the board, and brings them in.
class PlayHud : public Component {
 public:
  static void Describe(Fields<PlayHud>& f);

  // As they are while the game's intro plays.
  void Prepare(const Game& game);

  void RevealClassic();
  void RevealLevel();
  void RevealAfterGuidedSteps();

 private:
  Ref<Object> settingBtn;
  Ref<Object> backBtn;
  Ref<Object> vfXSelectBtn;
  Ref<Object> iconBestScore;
  Ref<Object> textBestScore;
  Ref<Object> textScore;
  Ref<Object> parentBottoms;
  Ref<effects::GemCounters> uisLeftGem;
  Ref<effects::UiThingLeftScore> uiLeftScore;
};

}  // namespace zembrel::puzzle
