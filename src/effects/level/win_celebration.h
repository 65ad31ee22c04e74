#pragma once

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene.h"

namespace zembrel::effects {

// The fanfare for a won daily level. It is made for one showing, and destroys itself when its task ends.
class WinCelebration : public Component {
 public:
  static void Describe(Fields<WinCelebration>& f);

  // Has places for up to five gems; any more are left out. `fromTheRight` sets them out the other way round, as the
  // counters stand.
  Task<> CelebrateGems(std::vector<Sprite> icons, bool fromTheRight);
  Task<> CelebrateScore(int targetScore);

 private:
  Task<> CountUp(int targetScore);

  Ref<Object> wellDone;
  Ref<Object> firework;
  Ref<Object> circleGlow;
  Ref<Object> targetScoreImg;
  Ref<Text> textScore;
  Ref<Object> gems;
  Ref<Image> gemIcon;  // A template.
};

}  // namespace zembrel::effects
