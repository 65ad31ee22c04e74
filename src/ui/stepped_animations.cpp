/*
 * Turns, scales, moves, shakes and recolours objects in discrete steps timed by the scheduler. A
 * starter puts the target at its first state where it has one, turns duration and interval into a
 * step count, and returns a running task together with the source that cancels it. The coroutines
 * wait through FixedStepDelay between steps, and those that drive a single target end quietly once
 * it is hidden or destroyed. Shakes also share a register of rest positions, so that overlapping
 * ones agree on where the target belongs.
 */
#include "ui/stepped_animations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/canvas/graphic.h"
#include "engine/core/errors.h"
#include "engine/core/int_range.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/scene.h"
#include "engine/sprites/world_sprite.h"

namespace zembrel::ui {
namespace {

bool IsShown(const Ref<Object>& target) { return target && target->IsActiveInHierarchy(); }

// A source passed in is reused, so one source can cancel several animations; without one the
// animation gets its own.
CancellationSource OrNew(const StepSource& cts) { return cts ? *cts : CancellationSource(); }

// The direction in degrees, from 0 up to but not including 360, counted counter-clockwise from the
// x axis.
float DirectionOf(Vec2 v) { return GetStandardAngle(std::atan2(v.y, v.x) * kRadToDeg); }

// The shape that every stepped animation shares: a wait for the next fixed step, then `count` steps while the target
// is shown, each followed by a wait of `interval`.
template <class Step>
Task<> RunSteps(Ref<Object> target, int count, float interval, CancellationToken token, Step step) {
  co_await FixedStepDelay(0, token);
  // The target is tested before each step, so hiding it ends the task normally with the remaining
  // steps undone. The last step is followed by a wait too, so the task completes one interval
  // after it.
  for (int i = 0; i < count && IsShown(target); ++i) {
    step();
    co_await FixedStepDelay(interval, token);
  }
}

Task<> Rotate(Ref<Object> target, float totalZ, float duration, float interval, CancellationToken token) {
  const int count = StepCount(duration, interval);
  // Turning 90 degrees over 1 second at an interval of 0.25 gives 4 steps of 22.5. A count of 0
  // makes this value infinite or not a number, but then no step runs to use it.
  const float perStep = totalZ / static_cast<float>(count);
  co_await RunSteps(target, count, interval, token, [&] {
    // The rotation is read afresh at each step, so a turn applied by other code in between is
    // kept.
    Vec3 rotation = target->LocalRotation();
    rotation.z += perStep;
    target->SetLocalRotation(rotation);
  });
}

Task<> Scale(Ref<Object> target, Vec3 change, int count, float interval, CancellationToken token) {
  co_await RunSteps(target, count, interval, token, [&] { target->SetLocalScale(target->LocalScale() + change); });
}

Vec3 ScaleChange(const Object& target, Vec3 factors, int count) {
  // The change is a fixed amount, not a ratio: a scale of 2 with factor 1.5 over 4 steps grows by
  // 0.25 a step and ends at 3.
  Vec3 change = (target.LocalScale() * factors - target.LocalScale()) / static_cast<float>(count);
  for (int axis = 0; axis < 3; ++axis) {
    // An axis marked kKeepAxis is not scaled at all, so whatever the formula gave for it is
    // replaced.
    if (factors[axis] == kKeepAxis) change[axis] = 0;
  }
  return change;
}

Task<> ScaleAfter(Task<> before, Ref<Object> target, float factor, float duration, float interval,
                  CancellationToken token) {
  co_await before;
  // A target destroyed during the first part ends the whole quietly, as it ends the steps of each part.
  if (duration <= 0 || !target) co_return;
  // The change is worked out only now because it depends on the scale the first part ended at;
  // taken at the call, it would be based on the starting scale.
  const int count = StepCount(duration, interval);
  co_await Scale(target, ScaleChange(*target, Vec3(factor), count), count, interval, token);
}

Task<> Move(Ref<Object> target, Vec3 change, int count, float interval, CancellationToken token) {
  co_await RunSteps(target, count, interval, token,
                    [&] { target->SetLocalPosition(target->LocalPosition() + change); });
}

Task<> Circle(Ref<Object> target, Vec2 centre, Vec2 start, float sweep, int count, float interval,
              CancellationToken token) {
  // The radius and first angle follow from the start point, and each step sets a position computed
  // from the centre. Unlike Move, this overrides any shift made by other code and puts the local z
  // at 0.
  const float radius = glm::distance(centre, start);
  float angle = DirectionOf(start - centre);
  co_await RunSteps(target, count, interval, token, [&] {
    angle += sweep / static_cast<float>(count);
    target->SetLocalPosition(Vec3(centre + radius * Vec2(std::cos(angle * kDegToRad), std::sin(angle * kDegToRad)), 0));
  });
}

// Where each target that is shaking stood before its first shake began, kept for the run.
struct ShakeRests {
  struct Held {
    Ref<Object> target;
    // Held weakly, so the register neither keeps a finished shake's rest alive nor adds to the
    // count that Last reads.
    std::weak_ptr<Vec3> rest;
  };
  std::vector<Held> held;
};

// Shakes of one target that overlap share the place where it stood before the first of them, and the last to end puts
// it back there: a shake that began where another had moved the target would otherwise leave it there.
class ShakeHold {
 public:
  explicit ShakeHold(const Ref<Object>& target) {
    std::vector<ShakeRests::Held>& holds = Shared<ShakeRests>().held;
    // Entries of finished shakes go first, so a target that has since moved gets a new rest
    // position, and the lock below finds only live ones.
    std::erase_if(holds, [](const ShakeRests::Held& held) { return !held.target || held.rest.expired(); });
    const auto shaking = std::ranges::find(holds, target, &ShakeRests::Held::target);
    if (shaking != holds.end()) {
      rest = shaking->rest.lock();
    } else {
      rest = std::make_shared<Vec3>(target->WorldPosition());
      holds.push_back({target, rest});
    }
  }

  Vec3 Origin() const { return *rest; }
  // Each running shake owns one reference, so a count of 1 means that no other shake of this
  // target remains.
  bool Last() const { return rest.use_count() == 1; }

 private:
  std::shared_ptr<Vec3> rest;
};

Task<> Shake(Ref<Object> target, ShakeHold hold, bool upDown, bool leftRight, float volume, float duration,
             float interval, CancellationToken token) {
  const Vec3 origin = hold.Origin();
  const auto offset = [volume](bool wanted) { return wanted ? Shared<Random>().Range(-1.0f, 1.0f) * volume : 0; };
  co_await FixedStepDelay(0, token);
  // The duration is tested after the wait, so even a duration of 0 displaces a shown target once
  // before it is put back.
  for (float elapsed = 0; IsShown(target);) {
    const float vertical = offset(upDown);
    const float horizontal = offset(leftRight);
    // Each offset is taken from the fixed origin, not from the present position, so the random
    // shifts never add up to a drift.
    target->SetWorldPosition(origin + Vec3(horizontal, vertical, 0));
    co_await FixedStepDelay(interval, token);
    // Adds the nominal interval, not the measured time; a duration of 1 with an interval of 0.25
    // gives 4 displacements.
    elapsed += interval;
    if (elapsed >= duration) break;
  }
  // Reached when the time is up or the target is hidden. Cancellation leaves through one of the
  // awaits above and skips this. An earlier shake that ends while another still runs leaves the
  // target to that one.
  if (target && hold.Last()) target->SetWorldPosition(origin);
}

Task<> Recolor(std::vector<Ref<Graphic>> graphics, std::vector<Color> changes, int count, float interval,
               CancellationToken token) {
  co_await FixedStepDelay(0, token);
  for (int step = 0; step < count; ++step) {
    for (std::size_t i = graphics.size(); i-- > 0;) {
      // A graphic destroyed meanwhile is skipped while the others go on. Hidden ones are still
      // recoloured, unlike in RecolorOne, so the group reaches its end colours together.
      if (graphics[i]) graphics[i]->SetColor(graphics[i]->GetColor() + changes[i]);
    }
    co_await FixedStepDelay(interval, token);
  }
}

// One UI graphic or world sprite, while it is shown.
template <class Tinted>
Task<> RecolorOne(Ref<Tinted> tinted, Color change, int count, float interval, CancellationToken token) {
  co_await FixedStepDelay(0, token);
  for (int step = 0; step < count && tinted && tinted->GetObject().IsActiveInHierarchy(); ++step) {
    tinted->SetColor(tinted->GetColor() + change);
    co_await FixedStepDelay(interval, token);
  }
}

template <class Tinted>
SteppedAnimation Recoloring(Ref<Tinted> tinted, Color toColor, float duration, StepSource cts, float interval) {
  const CancellationSource source = OrNew(cts);
  const int count = StepCount(duration, interval);
  // The change is fixed from the colour at the call and later added to whatever colour the graphic
  // has then, so two recolourings at once add up.
  const Color change = (toColor - tinted->GetColor()) * (1.0f / static_cast<float>(count));
  return {RecolorOne(tinted, change, count, interval, source.Token()), source};
}

template <class ToColor>
SteppedAnimation AllUiFromOwnColor(const Ref<Object>& parent, ToColor endOf, float duration, StepSource cts,
                                   float interval, bool fromClear) {
  const auto graphics = parent->GetAllInChildren<Graphic>();
  std::vector<Color> from;
  std::vector<Color> to;
  for (const Ref<Graphic>& graphic : graphics) {
    // The own colours must be read before AllUiColoring runs, because it overwrites them with the
    // starting colours at once.
    const Color own = graphic->GetColor();
    from.push_back(fromClear ? own.WithAlpha(0) : own);
    to.push_back(endOf(own));
  }
  return AllUiColoring(graphics, std::move(from), std::move(to), duration, cts, interval);
}

}  // namespace

Task<> FixedStepDelay(float seconds, CancellationToken token, bool ignoreTimeScale) {
  // A token that is cancelled already raises here, before anything is subscribed.
  token.ThrowIfCancelled();
  const CompletionSource<> done;
  float elapsed = 0;
  const Phase phase = ignoreTimeScale ? Phase::Update : Phase::FixedStep;
  // The handler refers to a local of this coroutine. That holds because the subscription is
  // declared after it and so ends before it, on completion and on cancellation alike.
  const Subscription steps = Scheduler::Current().On(phase, [done, &elapsed, seconds, ignoreTimeScale] {
    elapsed += ignoreTimeScale ? Time::UnscaledDelta() : static_cast<float>(Scheduler::kFixedStep);
    // Tested only when the phase fires, so a delay of 0 still waits for one step. Delays round up
    // to whole steps: with a step of 0.02, a delay of 0.05 takes 3, and the excess is not carried
    // over.
    if (elapsed >= seconds) done.SetResult();
  });
  const Subscription cancelled = token.Register([done] { done.SetCancelled(); });
  co_await done;
}

int StepCount(float duration, float interval) {
  const float count = duration / interval;
  // The fraction is dropped, so 1 second at 0.3 gives 3 steps. An interval of 0 makes the quotient
  // infinite or not a number and gives 0 steps; a negative count runs none either.
  return std::isfinite(count) ? ClampToInt(TruncateToInt64(count)) : 0;
}

SteppedAnimation RotatingZ(Ref<Object> target, float totalZ, float duration, StepSource cts, float interval) {
  const CancellationSource source = OrNew(cts);
  return {Rotate(target, totalZ, duration, interval, source.Token()), source};
}

SteppedAnimation Expanding(Ref<Object> target, float xFactor, float yFactor, float zFactor, float duration,
                           StepSource cts, float interval) {
  const CancellationSource source = OrNew(cts);
  const int count = StepCount(duration, interval);
  // Measured from the scale at the call, so a caller that wants another starting scale must set it
  // first, as ExpandOnce does.
  const Vec3 change = ScaleChange(*target, {xFactor, yFactor, zFactor}, count);
  return {Scale(target, change, count, interval, source.Token()), source};
}

SteppedAnimation ExpandOnce(Ref<Object> target, float start, float end, float duration, StepSource cts,
                            float interval) {
  return ExpandOnce(target, Vec3(1), start, end, duration, cts, interval);
}

SteppedAnimation ExpandOnce(Ref<Object> target, Vec3 originScale, float start, float end, float duration,
                            StepSource cts, float interval) {
  target->SetLocalScale(originScale * start);
  // The factor is relative to the scale just set: an origin of 2 going from 0.5 to 1.5 is set to
  // 1, then grows by factor 3 to reach 3.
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
  // Both parts use the source that the first returned, so one cancel stops the whole. Going to 2
  // and then to 1 gives the second part a factor of 0.5.
  return {ScaleAfter(first, target, end2 / end1, duration2, interval, source.Token()), source};
}

SteppedAnimation LocalMoving(Ref<Object> target, Vec3 start, Vec3 to, float duration, StepSource cts, float interval) {
  // The target jumps to the start at the call, not at the first step.
  target->SetLocalPosition(start);
  const CancellationSource source = OrNew(cts);
  const int count = StepCount(duration, interval);
  return {Move(target, (to - start) / static_cast<float>(count), count, interval, source.Token()), source};
}

SteppedAnimation LocalMoving(Ref<Object> target, float addX, float addY, float addZ, float duration, StepSource cts,
                             float interval) {
  const Vec3 start = target->LocalPosition();
  return LocalMoving(target, start, start + Vec3(addX, addY, addZ), duration, cts, interval);
}

SteppedAnimation LocalMovingCircle(Ref<Object> target, Vec2 start, Vec2 to, float dis, float duration, bool minLen,
                                   StepSource cts, float interval) {
  constexpr float kShortestChord = 1e-5f;
  const float length = glm::distance(start, to);
  // Points that nearly coincide have no usable direction; a zero vector avoids the division and
  // leaves the centre at their midpoint.
  const Vec2 along = length > kShortestChord ? (to - start) / length : Vec2(0);
  // The centre lies to the left of the way from start to end for a positive distance: from (0, 0)
  // to (10, 0) with 5 it is (5, 5). The start then stands at 225 degrees and the end at 315, a gap
  // of 90 counter-clockwise.
  const Vec2 centre = (start + to) * 0.5f + Vec2(-along.y, along.x) * dis;
  AngleGap arc = GetMinAngleGap(DirectionOf(start - centre), DirectionOf(to - centre));
  // The long way round runs in the other direction: 90 counter-clockwise becomes 270 clockwise.
  if (!minLen) arc = {!arc.clock, 360 - arc.degrees};

  target->SetLocalPosition(Vec3(start, 0));
  const CancellationSource source = OrNew(cts);
  // Angles grow counter-clockwise, so a clockwise arc needs a negative sweep.
  const float sweep = arc.clock ? -arc.degrees : arc.degrees;
  return {Circle(target, centre, start, sweep, StepCount(duration, interval), interval, source.Token()), source};
}

SteppedAnimation Shaking2D(Ref<Object> target, bool upDown, bool leftRight, float volume, float duration,
                           StepSource cts, float interval) {
  // The place to come back to is taken at the call, which finds a target that is gone as the other animations do.
  ShakeHold hold(target);
  const CancellationSource source = OrNew(cts);
  return {Shake(target, std::move(hold), upDown, leftRight, volume, duration, interval, source.Token()), source};
}

SteppedAnimation UiColoring(Ref<Graphic> targetUI, Color toColor, float duration, StepSource cts, float interval) {
  return Recoloring(targetUI, toColor, duration, cts, interval);
}

SteppedAnimation SrColoring(Ref<SpriteRenderer> sr, Color toColor, float duration, StepSource cts, float interval) {
  return Recoloring(sr, toColor, duration, cts, interval);
}

SteppedAnimation AllUiColoring(std::vector<Ref<Graphic>> allImgs, std::vector<Color> fromColors,
                               std::vector<Color> toColors, float duration, StepSource cts, float interval) {
  // Checked before any graphic is touched, so a bad call changes nothing. Longer colour lists are
  // accepted and their surplus is ignored.
  if (fromColors.size() < allImgs.size() || toColors.size() < allImgs.size()) {
    throw InvalidArgument("A colouring of " + std::to_string(allImgs.size()) + " graphics was given " +
                          std::to_string(fromColors.size()) + " colours to start from and " +
                          std::to_string(toColors.size()) + " to end at");
  }
  const CancellationSource source = OrNew(cts);
  const int count = StepCount(duration, interval);
  std::vector<Color> changes(allImgs.size());
  for (std::size_t i = allImgs.size(); i-- > 0;) {
    allImgs[i]->SetColor(fromColors[i]);
    changes[i] = (toColors[i] - fromColors[i]) * (1.0f / static_cast<float>(count));
  }
  return {Recolor(std::move(allImgs), std::move(changes), count, interval, source.Token()), source};
}

// The end colours are those held at the call, so a graphic that is already clear then stays clear.
SteppedAnimation AllUiFromClearToOriginColor(Ref<Object> parent, float duration, StepSource cts, float interval) {
  return AllUiFromOwnColor(parent, [](Color own) { return own; }, duration, cts, interval, true);
}

SteppedAnimation AllUiFromOriginColorToClear(Ref<Object> parent, float duration, StepSource cts, float interval) {
  return AllUiFromOwnColor(parent, [](Color own) { return own.WithAlpha(0); }, duration, cts, interval, false);
}

SteppedAnimation AllUiFromColorToColor(Ref<Object> parent, Color fromColor, Color toColor, float duration,
                                       StepSource cts, float interval) {
  const auto graphics = parent->GetAllInChildren<Graphic>();
  return AllUiColoring(graphics, std::vector<Color>(graphics.size(), fromColor),
                       std::vector<Color>(graphics.size(), toColor), duration, cts, interval);
}

void FadeIn(const Ref<Object>& object, float seconds) {
  object->SetActive(true);
  // The returned animation is dropped, so callers get no source to stop the fade with.
  AllUiFromClearToOriginColor(object, seconds);
}

float GetStandardAngle(float angle) {
  if (!std::isfinite(angle)) return 0;
  // The remainder keeps the sign of the angle: 725 becomes 5, while -90 stays negative and the
  // next line brings it to 270.
  angle = std::fmod(angle, 360.0f);
  if (angle < 0) angle += 360;
  // A remainder just below 0 comes up to 360 itself.
  return angle >= 360 ? angle - 360 : angle;
}

AngleGap GetMinAngleGap(float startAngle, float endAngle) {
  // Both angles are below 360, so the difference lies between -360 and 360. From 350 to 10 it is
  // -340, which gives 20 counter-clockwise; from 10 to 350 it is 340, which gives 20 clockwise.
  const float difference = GetStandardAngle(endAngle) - GetStandardAngle(startAngle);
  if (difference > 180) return {true, 360 - difference};
  if (difference >= 0) return {false, difference};
  if (difference > -180) return {true, -difference};
  // A difference of exactly -180 lands here and one of 180 in the second case, so a half turn is
  // counter-clockwise either way.
  return {false, difference + 360};
}

}  // namespace zembrel::ui
