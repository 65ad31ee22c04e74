#pragma once

#include <optional>
#include <vector>

#include "engine/async/task.h"
#include "engine/core/math.h"

namespace zembrel {
class Graphic;
class Object;
class SpriteRenderer;
}  // namespace zembrel

// Animations in equal steps on the fixed-step loop: the first step at the next fixed step, then one every `interval` of
// game time, which stops with time scale 0. Every step adds to what is there, so two on one target add up, and there
// is no final snap to the end value. One whose target is destroyed or switched off ends where it stands, normally;
// cancelling its source ends it at once, as cancelled, where the last step left it. A target already gone at the call
// throws `ObjectDestroyed` there, but for `RotatingZ`, which reads nothing then and ends at the next fixed step.
namespace zembrel::ui {

inline constexpr float kStepInterval = 0.02f;
// As a factor of `Expanding`: leaves that axis alone.
inline constexpr float kKeepAxis = -1;

// Completes once the fixed steps since the call add up to `seconds`, summed in 32-bit floats as the stepped animations
// count: 0.02 takes exactly one step, and 0 or less the next one. With `ignoreTimeScale` it counts real frame time
// instead. Cancelling the token fails it with `Cancelled` at once.
Task<> FixedStepDelay(float seconds, CancellationToken token = {}, bool ignoreTimeScale = false);

// It plays whether or not it is kept, and can be awaited.
struct SteppedAnimation {
  Task<> task;
  CancellationSource source;

  auto operator co_await() const { return task.operator co_await(); }
};

// A source to share with other animations. Without one, each makes its own.
using StepSource = std::optional<CancellationSource>;

// The number of steps: `duration / interval`, truncated, so 0.25 s at 0.02 s is 12 steps. An interval of 0, or a
// duration that is no finite number, gives none, and a count past an int's top stops there.
int StepCount(float duration, float interval);

// Turns the z angle by `totalZ` degrees.
SteppedAnimation RotatingZ(Ref<Object> target, float totalZ, float duration, StepSource cts = {},
                           float interval = kStepInterval);
SteppedAnimation Expanding(Ref<Object> target, float xFactor, float yFactor, float zFactor, float duration,
                           StepSource cts = {}, float interval = kStepInterval);
// These set the scale to `start` times the origin's at once. `start` and `end1` must not be 0.
SteppedAnimation ExpandOnce(Ref<Object> target, float start, float end, float duration, StepSource cts = {},
                            float interval = kStepInterval);
SteppedAnimation ExpandOnce(Ref<Object> target, Vec3 originScale, float start, float end, float duration,
                            StepSource cts = {}, float interval = kStepInterval);
// The second part is left out when `duration2` is not above 0.
SteppedAnimation ExpandTwice(Ref<Object> target, float start, float end1, float duration1, float end2, float duration2,
                             StepSource cts = {}, float interval = kStepInterval);
SteppedAnimation ExpandTwice(Ref<Object> target, Vec3 originScale, float start, float end1, float duration1, float end2,
                             float duration2, StepSource cts = {}, float interval = kStepInterval);

// Puts the local position at `start` at once.
SteppedAnimation LocalMoving(Ref<Object> target, Vec3 start, Vec3 to, float duration, StepSource cts = {},
                             float interval = kStepInterval);
SteppedAnimation LocalMoving(Ref<Object> target, float addX, float addY, float addZ, float duration,
                             StepSource cts = {}, float interval = kStepInterval);
// Along an arc whose centre lies `dis` to the left of the chord's middle; the shorter way round if `minLen`. A half
// turn counts as counter-clockwise.
SteppedAnimation LocalMovingCircle(Ref<Object> target, Vec2 start, Vec2 to, float dis, float duration,
                                   bool minLen = true, StepSource cts = {}, float interval = kStepInterval);
// By up to `volume` world units, and back to where it began unless it is cancelled.
SteppedAnimation Shaking2D(Ref<Object> target, bool upDown, bool leftRight, float volume, float duration,
                           StepSource cts = {}, float interval = kStepInterval);

SteppedAnimation UiColoring(Ref<Graphic> targetUI, Color toColor, float duration, StepSource cts = {},
                            float interval = kStepInterval);
// A world sprite's colour, as `UiColoring` does a UI graphic's.
SteppedAnimation SrColoring(Ref<SpriteRenderer> sr, Color toColor, float duration, StepSource cts = {},
                            float interval = kStepInterval);
// Sets the from-colours at once. Graphics go on changing while switched off; destroyed ones are passed over. Fewer
// colours than graphics throw `InvalidArgument`, and nothing changes then.
SteppedAnimation AllUiColoring(std::vector<Ref<Graphic>> allImgs, std::vector<Color> fromColors,
                               std::vector<Color> toColors, float duration, StepSource cts = {},
                               float interval = kStepInterval);
// These take every active graphic on and below `parent`.
SteppedAnimation AllUiFromClearToOriginColor(Ref<Object> parent, float duration, StepSource cts = {},
                                             float interval = kStepInterval);
SteppedAnimation AllUiFromOriginColorToClear(Ref<Object> parent, float duration, StepSource cts = {},
                                             float interval = kStepInterval);
SteppedAnimation AllUiFromColorToColor(Ref<Object> parent, Color fromColor, Color toColor, float duration,
                                       StepSource cts = {}, float interval = kStepInterval);
// Fades in an object that has to be switched on first.
void FadeIn(const Ref<Object>& object, float seconds);

// In 0 up to 360. An angle with no direction, infinite or no number, is 0.
float GetStandardAngle(float angle);

struct AngleGap {
  bool clock;  // the angle decreases along the arc
  float degrees;
};
AngleGap GetMinAngleGap(float startAngle, float endAngle);

}  // namespace zembrel::ui
