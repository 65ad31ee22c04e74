#pragma once

#include <optional>
#include <vector>

#include "engine/async/task.h"
#include "engine/core/math.h"

namespace zembrel {
class Graphic;
class Object;
}  // namespace zembrel

// Animations in equal steps, one every `interval` of game time from the next fixed step on. Scale and colour steps add
// to what is there, so two on one target add up. One whose target is destroyed or switched off ends where it stands.
namespace zembrel::shell {

inline constexpr float kStepInterval = 0.02f;
// As a factor of `Expanding`: leaves that axis alone.
inline constexpr float kKeepAxis = -1;

// It plays whether or not it is kept, and can be awaited.
struct SteppedAnimation {
  Task<> task;
  CancellationSource source;

  auto operator co_await() const { return task.operator co_await(); }
};

// A source to share with other animations. Without one, each makes its own.
using StepSource = std::optional<CancellationSource>;

SteppedAnimation Expanding(Ref<Object> target, float xFactor, float yFactor, float zFactor, float duration,
                           StepSource cts = {}, float interval = kStepInterval);
// These set the scale to `start` times the origin's at once. `start` and `end1` must not be 0.
SteppedAnimation ExpandOnce(Ref<Object> target, float start, float end, float duration, StepSource cts = {},
                            float interval = kStepInterval);
SteppedAnimation ExpandOnce(Ref<Object> target, Vec3 originScale, float start, float end, float duration,
                            StepSource cts = {}, float interval = kStepInterval);
SteppedAnimation ExpandTwice(Ref<Object> target, float start, float end1, float duration1, float end2, float duration2,
                             StepSource cts = {}, float interval = kStepInterval);
SteppedAnimation ExpandTwice(Ref<Object> target, Vec3 originScale, float start, float end1, float duration1, float end2,
                             float duration2, StepSource cts = {}, float interval = kStepInterval);

// Cancelling stops the rest of these only before their first step.

// Along an arc whose centre lies `dis` to the left of the chord's middle; the shorter way round if `minLen`.
SteppedAnimation LocalMovingCircle(Ref<Object> target, Vec2 start, Vec2 to, float dis, float duration,
                                   bool minLen = true, StepSource cts = {}, float interval = kStepInterval);
// By up to `volume` world units, and back to where it began.
SteppedAnimation Shaking2D(Ref<Object> target, bool upDown, bool leftRight, float volume, float duration,
                           StepSource cts = {}, float interval = kStepInterval);
SteppedAnimation AllUiColoring(std::vector<Ref<Graphic>> allImgs, std::vector<Color> fromColors,
                               std::vector<Color> toColors, float duration, StepSource cts = {},
                               float interval = kStepInterval);
// Fades every active graphic on and below `parent` in.
SteppedAnimation AllUiFromClearToOriginColor(Ref<Object> parent, float duration, StepSource cts = {},
                                             float interval = kStepInterval);
// The same, for an object that has to be switched on first.
void FadeIn(const Ref<Object>& object, float seconds);

// In 0 up to 360.
float GetStandardAngle(float angle);

struct AngleGap {
  bool clock;  // the angle decreases along the arc
  float degrees;
};
AngleGap GetMinAngleGap(float startAngle, float endAngle);

}  // namespace zembrel::shell
