#pragma once

#include "effects/hud/gem_counters.h"
#include "effects/hud/ui_thing_left_score.h"

namespace zembrel::effects {

class GemFlights;
class TargetIntro;
class WinCelebration;

// The animations of a daily level. Each task ends with its animation.
//
// Fields: uisLeftGem and uiLeftScore (the play screen's), flights, stage (below the flights), and the templates intro
// and celebration, whose copies go on the stage.
class LevelEffects : public Component {
 public:
  static void Describe(Fields<LevelEffects>& f);

  // Present the targets and fly them to the counters, or to the score bar's label.
  Task<> StartGemAnim(puzzle::GemModeData gems);
  Task<> StartAnim(int targetScore);

  // Flies a collected gem to the counter of its target.
  Task<> FlyGemToCounter(Vec2 fromScreenPos, int target);
  // Takes every gem in flight, and its flash, off the screen at once, for a new game.
  void Reset();

  Task<> AnimGemModeWin();
  Task<> AnimScoreModeWin(int targetScore);

 private:
  Ref<GemCounters> uisLeftGem;
  Ref<UiThingLeftScore> uiLeftScore;
  Ref<GemFlights> flights;
  Ref<Object> stage;
  Ref<TargetIntro> intro;
  Ref<WinCelebration> celebration;
};

}  // namespace zembrel::effects
