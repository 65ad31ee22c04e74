#pragma once

#include "engine/async/ease.h"
#include "engine/async/tween.h"
#include "engine/canvas/pointer.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/scope.h"

namespace zembrel::spindrel {

class AbstractBaseGamePlay;

// Decides the turn about the pole of each floor added below a run's first floor, and so where the gaps of
// successive floors lie. Angles are degrees about the vertical axis.
class AbstractFloorRotator {
 public:
  static void Describe(Fields<AbstractFloorRotator>&) {}
  virtual ~AbstractFloorRotator() = default;

  // A run's first floor has been placed.
  virtual void Init(AbstractBaseGamePlay& gamePlay) {}
  // The turn of the floor `serialNum` (1 for the first below the first floor).
  virtual float GetRotation(AbstractBaseGamePlay& gamePlay, int serialNum) = 0;
  // A run is reset or revived.
  virtual void Reset() {}
};

// Each floor independently: one of the angles plus one of the additional angles.
class NormalFloorRotator : public AbstractFloorRotator {
 public:
  static void Describe(Fields<NormalFloorRotator>& f);
  float GetRotation(AbstractBaseGamePlay& gamePlay, int serialNum) override;

  std::vector<float> floorRandomAngles{0};
  std::vector<float> floorAdditionalRandomAngles{0};
};

// Floors wind round the tower in steps, reversing now and then; a larger range pushes the steps towards the cap.
class AbstractTurboFloorRotator : public AbstractFloorRotator {
 public:
  static void Describe(Fields<AbstractTurboFloorRotator>& f);

  void Init(AbstractBaseGamePlay& gamePlay) override;
  float GetRotation(AbstractBaseGamePlay& gamePlay, int serialNum) override;
  void Reset() override;
  virtual int GenerateRange(AbstractBaseGamePlay& gamePlay, int serialNum) = 0;

  int rotationMinFactor = 20;
  int rotationMiddleFactor = 40;
  int rotationMaxFactor = 60;
  float directionPercent = 0.35f;
  int threshold = 150;

  int LastRotationAngle() const { return lastRotationAngle; }

 private:
  int lastDirection = 1;
  int lastRotationAngle = 0;
  int originRotationAngle = 0;
};

// The range grows with the level: half the level number.
class TurboLevelFloorRotator : public AbstractTurboFloorRotator {
 public:
  int GenerateRange(AbstractBaseGamePlay& gamePlay, int serialNum) override;
};

// The range grows with the floors of the run.
class TurboEndlessFloorRotator : public AbstractTurboFloorRotator {
 public:
  int GenerateRange(AbstractBaseGamePlay& gamePlay, int serialNum) override;
};

// Swings its piece back and forth about its own vertical axis, `toAngle` degrees beyond where it stands, at
// `angleSpeed` degrees a second. It pauses while disabled.
class Rotator : public Component {
 public:
  static void Describe(Fields<Rotator>& f);

 private:
  void OnFirstFrame() override;
  void OnEnable() override { tweener.SetPaused(false); }
  void OnDisable() override { tweener.SetPaused(true); }

  float toAngle = 15;
  float angleSpeed = 30;
  Ease easeType = Ease::InOutSine;
  Tween tweener;
};

// Turns its target about the vertical axis as the player drags across the screen.
class TouchRotate : public Component, public IDragHandler {
 public:
  static void Describe(Fields<TouchRotate>& f);
  void OnDrag(const PointerEvent& event) override;

 private:
  Ref<Object> obj;
  float factor = 1;
};

// The turn about the vertical axis, in degrees within (-180, 180], whatever other turns come with it.
float YawDegrees(const Quat& rotation);

// The nearest integer, halves to the even one.
int RoundHalfToEven(double value);

}  // namespace zembrel::spindrel
