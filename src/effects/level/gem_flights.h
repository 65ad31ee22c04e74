#pragma once

#include "effects/hud/gem_counters.h"

namespace zembrel {
class ParticleSystem;
}

namespace zembrel::effects {

// Gems on their way to their counters, which flash as each arrives. The tasks end on arrival.
//
// Fields: the templates flyingGem and targetGemFlash (a particle system with another as its first child).
class GemFlights : public Component {
 public:
  static void Describe(Fields<GemFlights>& f);

  // A gem collected on the board. Those of one drop set off one after the other.
  Task<> PlayGemMoving(Vec2 fromScreenPos, Ref<GemCounter> counter);
  // A target that the intro hands over: at once, and faster.
  Task<> PlayTargetMoving(Vec2 fromScreenPos, Ref<GemCounter> counter);

 private:
  Ref<Object> MakeGem(Vec2 screenPos, const GemCounter& counter);
  Task<> CloseGateBriefly();
  Task<> SwingAndFly(Ref<Object> gem, Vec2 swing, float swingSeconds, Vec2 toScreenPos, float speed);
  void Flash(const GemCounter& counter);

  Ref<Image> flyingGem;
  Ref<ParticleSystem> targetGemFlash;
  bool canGemExpanding = true;
};

}  // namespace zembrel::effects
