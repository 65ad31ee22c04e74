#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel {
class Image;
}

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class ContainerState;
class Droviq_GamePlayerManager;

enum class E_ContainerState {
  Vacant = 0,
  Occupied = 1,
  GetItem = 2,
  Match = 3,
  GetItemFromNext = 4,
  GetItemFromPrevious = 5
};
enum class E_ItemAnimationType { FLY = 0, JUMP = 1 };

// One slot of the bar, with its neighbours. Its state machine runs once a frame; the shifting and closing-up of the
// bar come from the rules of the states.
class GamePlayItemSingleContainer : public Component {
 public:
  static void Describe(Fields<GamePlayItemSingleContainer>& f);

  void Init();
  E_ContainerState GetContainerState() const;
  void SwitchState(E_ContainerState state);
  void StateMachineUpdate();

  // "" for an empty slot. An item destroyed in the slot counts as none.
  std::string GetItemKey() const;
  Ref<ClickableInGameItem> Item() const;
  void SetItem(Ref<ClickableInGameItem> item);
  std::pair<Vec3, Vec3> GetMatchPositions() const { return {_matchP1, _matchP2}; }
  Vec3 CenterPosition() const { return _centerPos; }

  Task<> PutItemIntoContainer(E_ItemAnimationType animationType);
  Task<> PlayHighlightAnimation();
  void BounceDeeply();
  Task<> PlatformGoDown(float amplitude, float goDownDuration, float recoverDuration);
  void GetItemFromNextContainer();
  void GetItemFromPreviousContainer();
  Task<> Match();

  float objScale = 1;
  int animationDelay = 0;
  int matchOrder = 0;
  Ref<GamePlayItemSingleContainer> previousContainer;
  Ref<GamePlayItemSingleContainer> nextContainer;

 private:
  friend class ContainerState;
  friend class ContainerState_GetItem;
  friend class ContainerState_Occupied;
  friend class ContainerState_Vacant;
  friend class ContainerState_Match;

  Task<> TakePositions();
  void ResetMatchPoints();

  Ref<Object> platform;
  Ref<Image> platformHighLight;
  Ref<Object> itemShadow;
  Ref<Object> defaultP1, defaultP2, defaultCenterPos;
  Ref<ClickableInGameItem> _item;
  Vec3 _matchP1{0}, _matchP2{0}, _centerPos{0}, _platformOriginalPos{0};
  std::shared_ptr<ContainerState> _currentState;
  Tween _bounceTween;
  bool positioned = false;
};

// The seven-slot bar: where a pick goes, shifting, clearing threes, and the loss when it fills without a three.
class GamePlayItemContainers : public Component {
 public:
  static void Describe(Fields<GamePlayItemContainers>& f);

  // Called once by the in-level panel when it is made.
  void Init();
  void OnItemClicked(Ref<ClickableInGameItem> item);
  // The items held, left to right.
  std::vector<Ref<ClickableInGameItem>> GetItemList() const;
  // Empties the slot that holds the item, if any.
  void OnUndo(Ref<ClickableInGameItem> item);

  int GetFirstVacantIndex() const;
  void CheckCanContinue(const ClickableInGameItem& item);
  bool CheckInsert(const ClickableInGameItem& item, int& index) const;
  Task<> DoInsert(Ref<ClickableInGameItem> item, int index);
  void DoAppend(Ref<ClickableInGameItem> item, int index);

  const std::vector<Ref<GamePlayItemSingleContainer>>& Slots() const { return _containers; }
  // The object whose first child the fly-in times its flight to.
  Ref<Object> FlightTarget() const;

 private:
  void OnLateUpdate() override;

  std::vector<Ref<GamePlayItemSingleContainer>> _containers;
  Ref<Droviq_GamePlayerManager> _gamePlayerManager;
  bool _initCompleted = false;
  bool devKeys = false;
};

}  // namespace zembrel::minigames::droviq
