#pragma once

#include <string>

#include "engine/async/tween.h"
#include "minigames/pavlune/game_play.h"

namespace zembrel::pavlune {

// A vector as the item traces write it: "(1.00, 0.50, 1.00)".
std::string VectorText(Vec3 vector);

// A tappable item of a level, added to each item object when the level starts. It walks its item along its path,
// reacts when it is picked, flies into a slot, hops, bounces, plays its match and comes back on undo.
class ClickableItem_Pavlune : public Component {
 public:
  static void Describe(Fields<ClickableItem_Pavlune>& f);

  virtual void OnItemClicked();
  // Back to where it was picked, at its map look and scale.
  virtual Task<> Undo();
  // An undo before the item has left the map (it was still waiting for its slot): it stays as it stands there and can
  // be tapped again.
  void CallOffPick();
  Task<> DoPutIntoContainerAnimation(Vec3 scale, Vec3 target);
  Task<> StartJump(Vec3 target, float duration);
  void PlayFlyIntoContainerBounceAnimation();
  Task<> PlayGoDownAnimation(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlayGoUpAnimation(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlayMatchAnimation(int order, Vec3 bezierMidPoint, Vec3 bezierDestination, Vec3 matchCenter);
  // 0.2 to 0.4 s by the distance to the first slot.
  float CalculateItemFlyTime() const;
  std::pair<Vec3, Vec3> GenerateBezierMidPoint(Vec3 targetPos) const;

  Ref<Item_MorvaneEditor> Editor() const { return _item_Editor; }
  // Puts an item that rests on the bar at its slot's point again, once a new shape of the window has moved the bar.
  // One still on its way to a slot is left to land there.
  void FollowBar(Vec3 rest);
  bool GetItemIsOnBar() const { return isOnBar; }
  void ChangeItemIsOnBarState(bool value) { isOnBar = value; }
  void SetClickable(bool value) { clickable = value; }

  std::string id;
  bool clickable = true;
  bool isOnBar = false;
  bool isUnderCompass = false;
  // Set when the item is destroyed by a match or a strike, before the object goes.
  bool isGone = false;
  // From the start of an undo's flight back to the map until the item has landed there.
  bool isFlyingBack = false;

 protected:
  void OnCreate() override;
  Ref<GamePlay_Pavlune> Play() const;
  // The first world sprite among the item's descendants.
  Ref<WorldSprite> FirstRenderer() const;

 private:
  void OnUpdate() override;
  // The group it is a member of, while that group has a path to walk.
  Ref<Item_MorvaneEditor> WalkingGroup() const;
  Task<> GrowFlowerPatch(Ref<Object> patch, bool longGrass);
  // Down (or up) by the offset in y, and back.
  Task<> Dip(float offset, float goDownDuration, float recoverDuration);
  void StopMotion();

  Vec3 originPos{0};
  // Where it stood in its parent, for a group that has walked on while it was away.
  Vec3 originLocalPos{0};
  Vec3 originScale{1};
  int originOrder = 0;
  Ref<Object> originParent;
  Ref<Object> defaultObj;
  Ref<Object> grassUnderBuilding;
  Tween _move;
  // Cancels the flight or hop under way.
  CancellationSource flight;
  bool _isPuttingIntoContainer = false;
  Ref<Item_MorvaneEditor> _item_Editor;
  // The level object of the group it stands in, if it is a member of one.
  Ref<Item_MorvaneEditor> _group;
};

// A skeletal item: it plays "Bar" while picked, and its map animation again after an undo.
class ClickableItem_Pavlune_Skeletal : public ClickableItem_Pavlune {
 public:
  static void Describe(Fields<ClickableItem_Pavlune_Skeletal>& f);

  void OnItemClicked() override;
  Task<> Undo() override;

  std::string mapAnimationName;

 private:
  Ref<SkeletonAnimation> Skeleton() const;
};

// A building placed by level templates.
class ClickableItem_Pavlune_Building : public ClickableItem_Pavlune {
 public:
  void ShowAnimation() {}
};

}  // namespace zembrel::pavlune
