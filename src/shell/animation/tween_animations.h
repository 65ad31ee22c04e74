#pragma once

#include <functional>
#include <string>

#include "engine/async/tween.h"

namespace zembrel {
class Image;
class Object;
class Text;
}  // namespace zembrel

// Cancelling one of these kills its running tween where it stands, skips the rest and ends the task normally.
namespace zembrel::shell {

// Scales up to `enlargeScale`, then back to 1.
Task<> PlayPopupAnimation(Ref<Object> transform, float enlargeScale, float step1Duration, float step2Duration,
                          CancellationToken token = {});

// One tick of a clock's hand, a quarter turn on from `currentAngle`.
Task<> ContinuouslySetClockArrow(Ref<Image> clockArrow, int currentAngle, CancellationToken token);

// A cubic Bezier curve.
struct BezierAnimation {
  Vec3 Tween(float t) const;

  Vec3 p0, p1, p2, p3;
};

// In world units.
Task<> StartBezierTween(Ref<Object> transform, Vec3 src, Vec3 p1, Vec3 p2, Vec3 dest, float duration,
                        Ease ease = Ease::OutQuad, CancellationToken token = {});

// Counts the label from one number to the other. `format` is a plain suffix.
void RollingNumber(Ref<Text> countText, int startValue, int targetValue, float duration, std::string format = "",
                   std::function<void()> action = nullptr);

// Tweens every active image on and below `parent`, and answers the last tween.
Tween AllUiFromColorToColor(Ref<Object> parent, Color toColor, float duration, bool isLoop, Color fromColor);

}  // namespace zembrel::shell
