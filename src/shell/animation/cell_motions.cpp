/*
 * Builds two-step tweens that carry a block past its resting scale or place and then back onto it.
 */
#include "shell/animation/cell_motions.h"

#include "engine/scene/object_tweens.h"

namespace zembrel::shell {

Sequence ZoomBack(const Ref<Object>& block, Vec3 restScale, Vec3 turn, ZoomTiming timing) {
  Sequence zoom;
  zoom.Append(TweenScale(block, restScale * timing.peak, timing.growSeconds));
  // Joined to the growth, so both run together and the settling waits for them.
  if (turn != Vec3(0)) zoom.Join(TweenRotation(block, turn, timing.growSeconds, Turn::Whole));
  return zoom.Append(TweenScale(block, restScale, timing.settleSeconds));
}

// The legs add up to `way`: 10 units with a share of 0.07 go 10.7 out and 0.7 back.
Sequence MoveBackPast(const Ref<Object>& block, Vec3 way, OvershootTiming timing) {
  return Sequence()
      .Append(TweenMoveBy(block, Space::World, way * (1 + timing.share), timing.flySeconds).SetEase(Ease::OutCirc))
      .Append(TweenMoveBy(block, Space::World, way * -timing.share, timing.settleSeconds).SetEase(Ease::OutCirc));
}

}  // namespace zembrel::shell
