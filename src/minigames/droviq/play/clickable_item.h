#pragma once

#include <functional>
#include <string>

#include "engine/async/cancellation.h"
#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel {
class Outline;
class RigidBody;
class SkeletonRig;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

class Droviq_GamePlayerManager;

// The bounce of an item or plate that lands: down along the axis, back, up a little, back, down less, back.
Tween Bounce(const Ref<Object>& object, Vec3 rest, Vec3 axis);

// A pickable item of the pile: its id, its lift under the finger, its outline, and its flights into and within the
// bar, its clear, its return to the field and the shuffle's blow. Special items act when picked instead.
class ClickableInGameItem : public Component {
 public:
  static void Describe(Fields<ClickableInGameItem>& f);

  std::string id;
  Ref<Object> matchVFX;
  bool unUseOutline = false;

  bool _isClickable = true;
  bool _isDestroyable = true;
  bool isReturn = false;
  bool isPuttingIntoContainer = false;
  // Handed to the slot bar, until undo gives it back.
  bool inBar = false;
  // Its slot has started to clear it: for undo, the magnet and the counts it is gone.
  bool cleared = false;
  // A special item that has acted: it flies off and goes, and nothing makes it pickable again.
  bool usedUp = false;
  // How often it has been thrown back onto the field: only its latest return gives it back to the finger.
  int returns = 0;

  // The yellow outline of an item under the finger; a spark or a light ball is lit the same way.
  void ActiveOutLine();
  void ActiveSparkOutLine() { ActiveOutLine(); }
  void ActiveLightBallOutLine() { ActiveOutLine(); }
  void CloseOutLine();
  bool HasOutline();
  void SetOutlineWidth(float width);
  virtual void StartDrag(Vec3 direction);
  void StopDrag();
  bool IsDragging() const { return _isDrag; }

  Task<> StartScale(float scale, float duration, std::function<void()> onDone = {});
  Task<> StartMove(Vec3 target, float duration, std::function<void()> onDone = {});
  void StopScale() { isScaling = false; }
  void StopMove();
  void StopTween();

  Task<> DoPutIntoContainerAnimation(float objScale, Vec3 centre);
  Task<> StartJump(Vec3 target, float duration);
  void PlayFlyIntoContainerBounceAnimation();
  Task<> PlayGoDownAnimation(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlayMatchAnimation(int order, Vec3 p1, Vec3 p2, Vec3 centre);
  float CalculateItemFlyTime();
  std::pair<Vec3, Vec3> GenerateBezierMidPoint(Vec3 target) const;

  void OnLightningItemClicked();
  void OnExtraTimeItemClicked();
  void OnEventItemItemClicked();

  void Blow(float force);

  Ref<RigidBody> Body();
  // Carried by tweens alone, without gravity, and found by no finger nor item: in the bar, or flying off.
  void HoldOutOfThePile();
  // In the bar an item draws over the in-level canvas, whose plates it rests on.
  void SetInBar(bool value);
  float Height() const;

 protected:
  void OnCreate() override;
  void OnFixedStep() override;
  void OnDestroy() override;
  Droviq_GamePlayerManager* PlayField();

  bool _isDrag = false;
  Vec3 _dragDirection{0};
  float currentHeight = 0;

 private:
  Task<> RunBlow(CancellationToken token);
  // A special item that has acted leaves the pile.
  void LeavePile();
  Task<> UseUp(Vec3 target, float scale);
  Task<> CollectEventItem();

  bool isMoving = false;
  bool isScaling = false;
  float blowHeight = 1e9f;
  std::optional<CancellationSource> blowTokenSource;
  Tween _move;
  Ref<Outline> _itemOutLine;
  Ref<RigidBody> _rigidbody;
};

// A walking animal on its bones. While active it calls at once and then every `idleInterval` seconds, drawn from 5 to 7
// each time it becomes active: a howl or a kick of the legs, at random. Its walk and its pose at rest are for others
// to ask for.
class ClickableAnimal : public ClickableInGameItem {
 public:
  static void Describe(Fields<ClickableAnimal>& f);

  void PlayIdleAnimation();
  // Each sets the animator's trigger of its name: "DriveLeg", "Howl", "Walk" and "Empty".
  void PlayDriveLegAnimation();
  void PlayHowlAnimation();
  void PlayWalkAnimation();
  void SetEmptyAnimation();

  Ref<SkeletonRig> animator;
  float idleInterval = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  Task<> IdleLoop(CancellationToken token);
  void SetTrigger(std::string_view name);

  std::optional<CancellationSource> idle;
};

// Quacks, one of three in turn, when lifted.
class ClickableDuck : public ClickableAnimal {
 public:
  static void Describe(Fields<ClickableDuck>& f);
  void StartDrag(Vec3 direction) override;
};

}  // namespace zembrel::minigames::droviq
