#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/tween.h"
#include "engine/canvas/image.h"
#include "minigames/pavlune/game_play.h"

namespace zembrel::pavlune {

class ContainerStateMachine_Pavlune;
class ItemSingleContainer_Pavlune;

enum class E_ContainerState {
  Vacant = 0,
  Occupied = 1,
  GetItem = 2,
  Match = 3,
  GetItemFromNext = 4,
  GetItemFromPrevious = 5
};
std::string_view StateName(E_ContainerState state);

enum class E_ItemAnimationType { FLY = 0, JUMP = 1 };

// The seven slots at the foot of the game panel. A tapped item lands beside its equals or at the free end; three equal
// neighbours clear, and the items to their right close the gap. Each slot's state machine does the moving.
class ItemContainers_Pavlune : public Component {
 public:
  static constexpr int kOutOfSlotsItems = 6;

  static void Describe(Fields<ItemContainers_Pavlune>& f);

  // Every slot starts empty. The game panel calls it each time it is entered.
  void Init();
  // Reports a full bar to the play engine, books the pick and places the item. A bar without a free end drops the
  // tap, with a log.
  void OnItemClicked(Ref<ClickableItem_Pavlune> item);
  // Empties the item's slot and sends it back to the map.
  void OnUndo(Ref<ClickableItem_Pavlune> item);
  int VacantContainerCount() const;
  // The items in the slots, left to right.
  std::vector<Ref<ClickableItem_Pavlune>> GetItemList() const;
  // The slot just right of the last item; the number of slots when the bar has no free end.
  int GetFirstVacantIndex() const;
  void CheckCanContinue(const ClickableItem_Pavlune& item);
  bool CheckInsert(const ClickableItem_Pavlune& item, int& index) const;
  Task<> DoInsert(Ref<ClickableItem_Pavlune> item, int index);
  void DoAppend(Ref<ClickableItem_Pavlune> item, int index);

  const std::vector<Ref<ItemSingleContainer_Pavlune>>& Containers() const { return _containers; }

  std::vector<Ref<ItemSingleContainer_Pavlune>> _containers;

 private:
  void OnLateUpdate() override;

  Ref<GamePlay_Pavlune> _gamePlay;
  bool _initCompleted = false;
};

// One slot of the bar.
class ItemSingleContainer_Pavlune : public Component {
 public:
  static void Describe(Fields<ItemSingleContainer_Pavlune>& f);

  void Init();
  E_ContainerState GetContainerState() const;
  void SwitchState(E_ContainerState state);
  void StateMachineUpdate();
  // The item's id; "" without an item.
  std::string GetItemKey() const;
  std::pair<Vec3, Vec3> GetMatchPositions() const { return {_matchP1, _matchP2}; }
  void SetMatchP1(Vec3 point) { _matchP1 = point; }
  void SetMatchP2(Vec3 point) { _matchP2 = point; }

  Ref<ClickableItem_Pavlune> Item() const { return _item; }
  Ref<ClickableItem_Pavlune> DeliverItem() const { return _item; }
  Ref<Object> GetItem() const;
  void SetItem(Ref<ClickableItem_Pavlune> item) { _item = item; }
  void ReleaseItem() { _item = nullptr; }

  // Flies or hops the slot's item to its resting point.
  Task<> PutItemIntoContainer(E_ItemAnimationType animationType);
  void GetItemFromNextContainer();
  void GetItemFromPreviousContainer();
  // The slot's part in clearing a triple; it is free when this completes.
  Task<> Match();
  void BounceDeeply();
  void BounceShallowly();
  Task<> PlatformGoDown(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlatformGoUp(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlayHighlightAnimation();
  void PlaySound(const std::string& name) const;

  int platformImageIndex = 0;
  Ref<Image> platform;
  Ref<Image> platformHighLight;
  Ref<ItemSingleContainer_Pavlune> previousContainer;
  Ref<ItemSingleContainer_Pavlune> nextContainer;
  Ref<Object> itemShadow;
  Ref<Object> defaultP1;
  Ref<Object> defaultP2;
  Ref<Object> defaultCenterPos;

  // Set by the shifts and pulls; the next state waits it out.
  int animationDelay = 0;
  // 0 left, 1 centre, 2 right in a triple being cleared.
  int matchOrder = 0;
  std::string themePostfix = "Blue";

 private:
  Task<> CaptureAnchors();
  void Bounce(std::vector<float> offsets);
  Task<> PlatformDip(float depth, float goDownDuration, float recoverDuration);

  Ref<ClickableItem_Pavlune> _item;
  Ref<ContainerStateMachine_Pavlune> _stateMachine;
  Ref<GamePlay_Pavlune> _gamePlay;
  Vec3 _matchP1{0};
  Vec3 _matchP2{0};
  Vec3 _centerPos{0};
  Vec3 _platformOriginalPos{0};
  Tween _bounceTween;
};

}  // namespace zembrel::pavlune
