/*
 * Runs scale, arc, shake and colour animations as coroutines that change their target a little,
 * wait one interval and repeat. The public functions apply the starting scale or position at once,
 * choose the cancellation source, start a coroutine and hand back its task with that source. Scale
 * passes its token to every wait, while Circle, Shake and Recolor pass it just to the wait for the
 * first fixed step. The scale and colour loops add shares of a change worked out beforehand; the
 * arc and the shake set positions outright.
 */
#include "shell/animation/stepped_animations.h"

#include "engine/canvas/graphic.h"
#include "engine/core/random.h"
#include "engine/scene/scene.h"

namespace zembrel::shell {
namespace {

// The fraction is dropped: 0.5 s at 0.2 s a step gives 2 steps. The loops divide by this count, so
// the whole change is still made, only sooner. A duration below one interval gives 0, and the
// loops are then skipped before they divide.
int StepCount(float duration, float interval) { return static_cast<int>(duration / interval); }

bool IsShown(const Ref<Object>& target) { return target && target->IsActiveInHierarchy(); }

CancellationSource OrNew(const StepSource& cts) { return cts ? *cts : CancellationSource(); }

// In degrees from 0 up to 360, anticlockwise from the x axis: (0, -1) gives 270, not -90.
float DirectionOf(Vec2 v) { return GetStandardAngle(std::atan2(v.y, v.x) * kRadToDeg); }

Task<> Scale(Ref<Object> target, Vec3 factors, float duration, float interval, CancellationToken token) {
  if (!target) co_return;
  const int count = StepCount(duration, interval);
  // The whole change is fixed here from the scale at the call: a scale of 2 with a factor of 1.5
  // gives 1, or 0.1 in each of 10 steps.
  Vec3 change = target->LocalScale() * factors - target->LocalScale();
  for (int axis = 0; axis < 3; ++axis) {
    // The marker is compared as a plain factor, so -1 cannot be used to mirror an axis.
    if (factors[axis] == kKeepAxis) change[axis] = 0;
  }
  co_await NextFixedStep(token);
  for (int step = 0; step < count && IsShown(target); ++step) {
    target->SetLocalScale(target->LocalScale() + change / static_cast<float>(count));
    co_await Delay(interval, token);
  }
}

Task<> ScaleAfter(Task<> before, Ref<Object> target, float factor, float duration, float interval,
                  CancellationToken token) {
  co_await before;
  // Scale is called only now because it reads the target's scale at its start: the factor has to
  // apply to what the first part reached.
  if (duration > 0) co_await Scale(target, Vec3(factor), duration, interval, token);
}

Task<> Circle(Ref<Object> target, Vec2 centre, Vec2 start, float sweep, int count, float interval,
              CancellationToken token) {
  const float radius = glm::distance(centre, start);
  float angle = DirectionOf(start - centre);
  co_await NextFixedStep(token);
  for (int step = 0; step < count && IsShown(target); ++step) {
    angle += sweep / static_cast<float>(count);
    // Worked out from the centre each time, not added to the last position, so whatever else moves
    // the target meanwhile is overwritten, and its local z becomes 0.
    target->SetLocalPosition(Vec3(centre + radius * Vec2(std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)), 0));
    co_await Delay(interval);
  }
}

Task<> Shake(Ref<Object> target, bool upDown, bool leftRight, float volume, float duration, float interval,
             CancellationToken token) {
  // Each offset is taken from this point, so the shaking does not drift. It is read before any
  // check, so the target must exist at the call.
  const Vec3 origin = target->WorldPosition();
  const auto offset = [volume](bool wanted) { return wanted ? Shared<Random>().Range(-1.0f, 1.0f) * volume : 0; };
  co_await NextFixedStep(token);
  for (float elapsed = 0; IsShown(target);) {
    const float vertical = offset(upDown);
    const float horizontal = offset(leftRight);
    target->SetWorldPosition(origin + Vec3(horizontal, vertical, 0));
    co_await Delay(interval);
    elapsed += interval;
    // Tested after the wait, so even a duration of 0 gives one displacement and one interval.
    if (elapsed >= duration) break;
  }
  // Also puts back a target that was switched off half way; only a destroyed one is left out.
  if (target) target->SetWorldPosition(origin);
}

Task<> Recolor(std::vector<Ref<Graphic>> graphics, std::vector<Color> from, std::vector<Color> to, int count,
               float interval, CancellationToken token) {
  // Set before the first wait, so that the starting colours do not have to wait for a fixed step.
  // `from` and `to` need an entry for each graphic, and each graphic must exist here; later ones
  // that are gone are skipped.
  for (std::size_t i = 0; i < graphics.size(); ++i) graphics[i]->SetColor(from[i]);
  co_await NextFixedStep(token);
  for (int step = 0; step < count; ++step) {
    for (std::size_t i = 0; i < graphics.size(); ++i) {
      if (graphics[i]) graphics[i]->SetColor(graphics[i]->GetColor() + (to[i] - from[i]) * (1.0f / count));
    }
    co_await Delay(interval);
  }
}

}  // namespace

SteppedAnimation Expanding(Ref<Object> target, float xFactor, float yFactor, float zFactor, float duration,
                           StepSource cts, float interval) {
  const CancellationSource source = OrNew(cts);
  return {Scale(target, {xFactor, yFactor, zFactor}, duration, interval, source.Token()), source};
}

SteppedAnimation ExpandOnce(Ref<Object> target, float start, float end, float duration, StepSource cts,
                            float interval) {
  return ExpandOnce(target, Vec3(1), start, end, duration, cts, interval);
}

SteppedAnimation ExpandOnce(Ref<Object> target, Vec3 originScale, float start, float end, float duration,
                            StepSource cts, float interval) {
  target->SetLocalScale(originScale * start);
  // Expanding multiplies the scale just set, so the goal is expressed relative to it: from 0.5 to
  // 1.2 the factor is 2.4.
  const float factor = end / start;
  return Expanding(target, factor, factor, factor, duration, cts, interval);
}

SteppedAnimation ExpandTwice(Ref<Object> target, float start, float end1, float duration1, float end2, float duration2,
                             StepSource cts, float interval) {
  return ExpandTwice(target, Vec3(1), start, end1, duration1, end2, duration2, cts, interval);
}

SteppedAnimation ExpandTwice(Ref<Object> target, Vec3 originScale, float start, float end1, float duration1, float end2,
                             float duration2, StepSource cts, float interval) {
  const auto [first, source] = ExpandOnce(target, originScale, start, end1, duration1, cts, interval);
  // The second factor is relative to the first goal: 1.2 and then 0.9 gives 0.75. Both parts use
  // one source, so a single cancel reaches either.
  return {ScaleAfter(first, target, end2 / end1, duration2, interval, source.Token()), source};
}

SteppedAnimation LocalMovingCircle(Ref<Object> target, Vec2 start, Vec2 to, float dis, float duration, bool minLen,
                                   StepSource cts, float interval) {
  constexpr float kShortestChord = 1e-5f;
  const float length = glm::distance(start, to);
  // When start and end coincide there is no direction; zero avoids a division by zero and puts the
  // centre on that point.
  const Vec2 along = length > kShortestChord ? (to - start) / length : Vec2(0);
  // (-y, x) is the chord's direction turned a quarter to the left. From (0, 0) to (10, 0) with
  // `dis` 5 the centre is (5, 5); the ends lie at 225 and 315 degrees from it, so the short arc is
  // 90 degrees anticlockwise and the long one 270 clockwise.
  const Vec2 centre = (start + to) * 0.5f + Vec2(-along.y, along.x) * dis;
  AngleGap arc = GetMinAngleGap(DirectionOf(start - centre), DirectionOf(to - centre));
  if (!minLen) arc = {!arc.clock, 360 - arc.degrees};

  target->SetLocalPosition(Vec3(start, 0));
  const CancellationSource source = OrNew(cts);
  const float sweep = arc.clock ? -arc.degrees : arc.degrees;
  return {Circle(target, centre, start, sweep, StepCount(duration, interval), interval, source.Token()), source};
}

SteppedAnimation Shaking2D(Ref<Object> target, bool upDown, bool leftRight, float volume, float duration,
                           StepSource cts, float interval) {
  const CancellationSource source = OrNew(cts);
  return {Shake(target, upDown, leftRight, volume, duration, interval, source.Token()), source};
}

SteppedAnimation AllUiColoring(std::vector<Ref<Graphic>> allImgs, std::vector<Color> fromColors,
                               std::vector<Color> toColors, float duration, StepSource cts, float interval) {
  const CancellationSource source = OrNew(cts);
  return {Recolor(std::move(allImgs), std::move(fromColors), std::move(toColors), StepCount(duration, interval),
                  interval, source.Token()),
          source};
}

SteppedAnimation AllUiFromClearToOriginColor(Ref<Object> parent, float duration, StepSource cts, float interval) {
  const auto graphics = parent->GetAllInChildren<Graphic>();
  std::vector<Color> clear;
  std::vector<Color> own;
  for (const Ref<Graphic>& graphic : graphics) {
    // Both lists come from the colours at this moment, so the graphics should have their full
    // alpha when this is called: a half-faded one would be taken as the goal.
    clear.push_back(graphic->GetColor().WithAlpha(0));
    own.push_back(graphic->GetColor());
  }
  return AllUiColoring(graphics, std::move(clear), std::move(own), duration, cts, interval);
}

// The task and its source are dropped here, so a caller can neither await this fade nor stop it.
void FadeIn(const Ref<Object>& object, float seconds) {
  object->SetActive(true);
  AllUiFromClearToOriginColor(object, seconds);
}

float GetStandardAngle(float angle) {
  while (angle < 0) angle += 360;
  while (angle >= 360) angle -= 360;
  return angle;
}

// The difference of the two normalised angles lies between -360 and 360. From 350 to 10 it is
// -340, which gives 20 anticlockwise; from 10 to 350 it is 340, which gives 20 clockwise. An exact
// half turn goes anticlockwise whichever end it starts from.
AngleGap GetMinAngleGap(float startAngle, float endAngle) {
  const float difference = GetStandardAngle(endAngle) - GetStandardAngle(startAngle);
  if (difference > 180) return {true, 360 - difference};
  if (difference >= 0) return {false, difference};
  if (difference > -180) return {true, -difference};
  return {false, difference + 360};
}

}  // namespace zembrel::shell
