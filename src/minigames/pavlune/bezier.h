#pragma once

#include "engine/async/ease.h"
#include "engine/async/task.h"
#include "engine/scene/object.h"

namespace zembrel::pavlune::GamePlay {

// A cubic Bezier curve through four points in the world.
class BezierAnimation {
 public:
  BezierAnimation(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) : _p0(p0), _p1(p1), _p2(p2), _p3(p3) {}

  // The point at t; outside 0 to 1 the same polynomial extrapolates.
  Vec3 Tween(float t) const;

 private:
  Vec3 _p0, _p1, _p2, _p3;
};

namespace BezierTween {

// Moves the object's world position along the curve from src to dest over `duration`; rotation and scale are left
// alone. Cancelling stops it where the last step put it.
Task<> StartBezierTween(Ref<Object> transform, Vec3 src, Vec3 p1, Vec3 p2, Vec3 dest, float duration, Ease ease,
                        CancellationToken token = {});
// The same with the tweens' default easing; the map items choose theirs, and nothing uses this one yet.
Task<> StartBezierTween(Ref<Object> transform, Vec3 src, Vec3 p1, Vec3 p2, Vec3 dest, float duration,
                        CancellationToken token = {});

}  // namespace BezierTween

}  // namespace zembrel::pavlune::GamePlay
