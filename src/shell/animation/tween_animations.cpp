/*
 * Builds the shell's ready-made movements out of engine tweens: scaling, turning, moving along a
 * curve, counting and recolouring. Those that take a token bind each tween to it with KillOn, and
 * those that play several tweens in a row test the object and the token again before the next one.
 * RollingNumber and AllUiFromColorToColor take no token and return as soon as their tweens are
 * started.
 */
#include "shell/animation/tween_animations.h"

#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"

namespace zembrel::shell {

Task<> PlayPopupAnimation(Ref<Object> transform, float enlargeScale, float step1Duration, float step2Duration,
                          CancellationToken token) {
  co_await TweenScale(transform, enlargeScale, step1Duration).KillOn(token);
  // The object may be gone or the token cancelled by the time the first step ends, so both are
  // tested before the second starts.
  if (transform && !token.IsCancelled()) co_await TweenScale(transform, 1.0f, step2Duration).KillOn(token);
}

Task<> ContinuouslySetClockArrow(Ref<Image> clockArrow, int currentAngle, CancellationToken token) {
  constexpr float kSwingSeconds = 0.1f;
  // From an angle of 0 the hand swings to -100, back to -80 and rests at -90: ten degrees too far,
  // ten short, then the exact quarter turn.
  for (const int turn : {100, 80, 90}) {
    if (!clockArrow || token.IsCancelled()) co_return;
    co_await TweenRotation(clockArrow->GetObject(), Vec3(0, 0, currentAngle - turn), kSwingSeconds).KillOn(token);
  }
}

// Repeated interpolation between neighbouring points, with `middle` used by both halves. At t =
// 0.5 it gives (p0 + 3 p1 + 3 p2 + p3) / 8. Unclamped, so an ease that overshoots 1 carries the
// point beyond p3.
Vec3 BezierAnimation::Tween(float t) const {
  const Vec3 middle = LerpUnclamped(p1, p2, t);
  return LerpUnclamped(LerpUnclamped(LerpUnclamped(p0, p1, t), middle, t),
                       LerpUnclamped(middle, LerpUnclamped(p2, p3, t), t), t);
}

Task<> StartBezierTween(Ref<Object> transform, Vec3 src, Vec3 p1, Vec3 p2, Vec3 dest, float duration, Ease ease,
                        CancellationToken token) {
  // Captured by value, because the tween calls this after the function has returned.
  const auto move = [transform, curve = BezierAnimation{src, p1, p2, dest}](float t) {
    transform->SetWorldPosition(curve.Tween(t));
  };
  return TweenValue(transform, 0.0f, 1.0f, duration, move).SetEase(ease).KillOn(token).AsTask();
}

void RollingNumber(Ref<Text> countText, int startValue, int targetValue, float duration, std::string format,
                   std::function<void()> action) {
  // In doubles, so that a large number ends exactly on its target.
  const auto show = [=](float t) {
    const double value = std::lerp(static_cast<double>(startValue), static_cast<double>(targetValue), t);
    // Rounded down: counting from 0 to 10 shows 9 until t reaches 1.
    countText->SetText(fmt::format("{}{}", static_cast<int>(std::floor(value)), format));
  };
  TweenValue(countText, 0.0f, 1.0f, duration, show).OnComplete(std::move(action));
}

Tween AllUiFromColorToColor(Ref<Object> parent, Color toColor, float duration, bool isLoop, Color fromColor) {
  Tween last;
  for (const Ref<Image>& image : parent->GetAllInChildren<Image>()) {
    image->SetColor(fromColor);
    last = TweenColor(image, toColor, duration);
    if (isLoop) last.SetLoops(kLoopForever, LoopType::Yoyo);
  }
  // A default Tween if there was no active image.
  return last;
}

}  // namespace zembrel::shell
