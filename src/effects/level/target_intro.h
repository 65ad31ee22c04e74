#pragma once

#include "effects/hud/gem_counters.h"
#include "effects/hud/ui_thing_left_score.h"
#include "effects/level/gem_flights.h"
#include "engine/async/tween.h"
#include "engine/canvas/canvas_group.h"

namespace zembrel::effects {

// The band that presents a daily level's target over the darkened screen. It is made for one showing, and destroys
// itself when its task ends.
class TargetIntro : public Component {
 public:
  static void Describe(Fields<TargetIntro>& f);

  Task<> PresentGems(puzzle::GemModeData gems, Ref<GemCounters> counters, Ref<GemFlights> flights);
  Task<> PresentScore(int targetScore, Ref<UiThingLeftScore> bar);

 private:
  Tween Unfold();
  // Fades the tip and the target in.
  Tween Reveal();
  Task<> Close();

  Ref<CanvasGroup> mainGroup;
  Ref<CanvasGroup> contentGroup;
  Ref<Object> animTargetBg;
  Ref<Text> textTarget;
  Ref<GemCounters> uisTargetGem;
  Ref<Object> imgTargetScore;
  Ref<Text> textTargetScore;
  float targetScoreTextAlphaStart = 0.3f;
  float imgTargetScoreInitSize = 0.5f;
};

}  // namespace zembrel::effects
