/*
 * Evaluates a cubic curve by repeated linear blending, and moves an object along it with a tween
 * of the curve parameter from 0 to 1.
 */
#include "minigames/pavlune/bezier.h"

#include "engine/async/tween.h"
#include "engine/async/tween_node.h"

namespace zembrel::pavlune::GamePlay {

// De Casteljau's scheme: four points blend into three, then two, then one. At t = 0.5 the points
// weigh 1/8, 3/8, 3/8 and 1/8.
Vec3 BezierAnimation::Tween(float t) const {
  const float u = 1 - t;
  const Vec3 a = _p0 * u + _p1 * t;
  const Vec3 b = _p1 * u + _p2 * t;
  const Vec3 c = _p2 * u + _p3 * t;
  const Vec3 d = a * u + b * t;
  const Vec3 e = b * u + c * t;
  return d * u + e * t;
}

Task<> BezierTween::StartBezierTween(Ref<Object> transform, Vec3 src, Vec3 p1, Vec3 p2, Vec3 dest, float duration,
                                     Ease ease, CancellationToken token) {
  const BezierAnimation curve(src, p1, p2, dest);
  co_await TweenValue(Ref<Mortal>(transform.Get()), 0.0f, 1.0f, duration,
                      [transform, curve](float t) { transform->SetWorldPosition(curve.Tween(t)); })
      .SetEase(ease)
      .KillOn(token);
}

Task<> BezierTween::StartBezierTween(Ref<Object> transform, Vec3 src, Vec3 p1, Vec3 p2, Vec3 dest, float duration,
                                     CancellationToken token) {
  // The temporary node serves only to read the default value of its ease.
  co_await StartBezierTween(std::move(transform), src, p1, p2, dest, duration, TweenNode{}.ease, std::move(token));
}

}  // namespace zembrel::pavlune::GamePlay
