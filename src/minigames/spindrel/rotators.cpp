/*
 * Works out the angle at which each floor of the tower is placed, and turns scene pieces by tween
 * or by drag. The plain rotator draws every angle afresh, while the turbo ones keep a running
 * angle and direction: Init takes the start angle from the first floor, each GetRotation call
 * moves on from the last result, and Reset returns to the start. Because of that state, turbo
 * floors must be asked for once each and in order. The subclasses differ only in the range they
 * feed into the step size.
 */
#include "minigames/spindrel/rotators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/async/scheduler.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "minigames/spindrel/game_play.h"

namespace zembrel::spindrel {

ZEMBREL_CLASS(AbstractFloorRotator, NormalFloorRotator);
ZEMBREL_CLASS(AbstractFloorRotator, TurboLevelFloorRotator);
ZEMBREL_CLASS(AbstractFloorRotator, TurboEndlessFloorRotator);
ZEMBREL_COMPONENT(Rotator);
ZEMBREL_COMPONENT(TouchRotate);

// A quarter turn takes the x axis to (0, 0, -1), which gives atan2(1, 0), or 90 degrees; the y
// part is ignored, so a tilt is left out.
float YawDegrees(const Quat& rotation) {
  // Where the local x axis points, seen from above; angles turn +x towards -z.
  const Vec3 x = rotation * Vec3(1, 0, 0);
  return std::atan2(-x.z, x.x) * kRadToDeg;
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4. The result must
// fit an int.
int RoundHalfToEven(double value) { return static_cast<int>(std::nearbyint(value)); }

void NormalFloorRotator::Describe(Fields<NormalFloorRotator>& f) {
  f.Base<AbstractFloorRotator>().Add(FIELD(floorRandomAngles)).Add(FIELD(floorAdditionalRandomAngles));
}

float NormalFloorRotator::GetRotation(AbstractBaseGamePlay&, int) {
  Random& random = Shared<Random>();
  return random.Pick(floorRandomAngles) + random.Pick(floorAdditionalRandomAngles);
}

void AbstractTurboFloorRotator::Describe(Fields<AbstractTurboFloorRotator>& f) {
  f.Base<AbstractFloorRotator>()
      .Add(FIELD(rotationMinFactor))
      .Add(FIELD(rotationMiddleFactor))
      .Add(FIELD(rotationMaxFactor))
      .Add(FIELD(directionPercent))
      .Add(FIELD(threshold));
}

void AbstractTurboFloorRotator::Init(AbstractBaseGamePlay& gamePlay) {
  float angle = 0;
  if (const Ref<Floor> first = gamePlay.TopFloorOrigin()) {
    // The yaw may be negative, so a turn is added: -90 becomes 270. The fraction is then cut off,
    // as the running angle is kept in whole degrees.
    angle = std::fmod(YawDegrees(first->GetObject().WorldRotationQuat()), 360.0f);
    if (angle < 0) angle += 360;
  }
  originRotationAngle = lastRotationAngle = static_cast<int>(angle);
}

void AbstractTurboFloorRotator::Reset() {
  lastDirection = 1;
  lastRotationAngle = originRotationAngle;
}

// Returns the running total, not the step, and does not wrap it at 360. With the default factors,
// a range of 5 draws the step between 25 and 45; from a range of 20 on, the bounds stay at 40 and
// 60.
float AbstractTurboFloorRotator::GetRotation(AbstractBaseGamePlay& gamePlay, int serialNum) {
  const int range = GenerateRange(gamePlay, serialNum);
  // Saturated, so that a range at the end of an int's reach meets the factors without overflowing.
  const int lo = std::min(rotationMiddleFactor, SaturatedSum(rotationMinFactor, range));
  const int hi = std::min(rotationMaxFactor, SaturatedSum(rotationMiddleFactor, range));
  Random& random = Shared<Random>();
  const int size = random.Range(lo, hi);
  if (random.Value() <= directionPercent) lastDirection = -lastDirection;
  const int step = lastDirection * size;
  if (std::abs(step) > threshold) {
    lastDirection = -lastDirection;
    // Subtracting the signed step moves by the same size the other way, which matches the
    // direction just flipped.
    lastRotationAngle -= step;
  } else {
    lastRotationAngle += step;
  }
  return static_cast<float>(lastRotationAngle);
}

// Level 5 gives 2.5, rounded to 2, and level 7 gives 3.5, rounded to 4; serialNum plays no part,
// so the range holds for the whole level.
int TurboLevelFloorRotator::GenerateRange(AbstractBaseGamePlay& gamePlay, int) {
  const auto* level = dynamic_cast<AbstractBaseLevelGamePlay*>(&gamePlay);
  if (!level) throw InvalidOperation("TurboLevelFloorRotator is for AbstractBaseLeveGamePlay");
  return RoundHalfToEven(level->CurLevelId() * 0.5);
}

int TurboEndlessFloorRotator::GenerateRange(AbstractBaseGamePlay&, int serialNum) {
  // A middle factor of 0 makes the range of every floor unbounded: it stays at the end of an int's reach, where the
  // steps run up to the cap.
  if (rotationMiddleFactor == 0) {
    return serialNum == 0 ? 0 : serialNum > 0 ? std::numeric_limits<int>::max() : -std::numeric_limits<int>::max();
  }
  // With the default middle factor of 40, floor 20 still gives 0 and floor 21 gives 1.
  return RoundHalfToEven(static_cast<double>(serialNum) / rotationMiddleFactor);
}

void Rotator::Describe(Fields<Rotator>& f) { f.Add(FIELD(toAngle)).Add(FIELD(angleSpeed)).Add(FIELD(easeType)); }

void Rotator::OnFirstFrame() {
  const Ref<Object> object = &GetObject();
  // Time for one leg of the swing: 15 degrees at 30 a second take half a second. A speed of 0 or
  // less falls back to one second instead of dividing by it.
  const float seconds = angleSpeed > 0 ? std::abs(toAngle) / angleSpeed : 1;
  tweener = TweenRotation(object, object->LocalRotation() + Vec3(0, toAngle, 0), seconds, Turn::Whole)
                .SetEase(easeType)
                .SetLoops(kLoopForever, LoopType::Yoyo);
  // Enabling or disabling before this point had no tween to act on, so the current state is
  // applied here.
  tweener.SetPaused(!IsRunning());
}

void TouchRotate::Describe(Fields<TouchRotate>& f) { f.Add(FIELD(obj)).Add(FIELD(factor)); }

void TouchRotate::OnDrag(const PointerEvent& event) {
  if (!obj || !IsRunning()) return;
  // Only the horizontal part of the drag counts: a delta of 10 with factor 1 lowers the angle by
  // 10 degrees.
  obj->SetLocalRotation(obj->LocalRotation() - Vec3(0, event.delta.x * factor, 0));
}

}  // namespace zembrel::spindrel
