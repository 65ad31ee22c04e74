#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/tween.h"
#include "engine/scene/component.h"
#include "minigames/kit/slot_states.h"

namespace zembrel {
class Image;
}

namespace zembrel::minigames::droviq {

class ClickableInGameItem;

using minigames::E_ContainerState;
using minigames::E_ItemAnimationType;
using minigames::SlotTimings;

// One slot of the bar, with its neighbours. Its state machine (the kit's, with the rules below) runs once a frame;
// the shifting and closing-up of the bar come from the rules of the states.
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
  Task<> Match();

  void ReleaseItem() { _item = nullptr; }
  void SetMatchP1(Vec3 point) { _matchP1 = point; }
  void SetMatchP2(Vec3 point) { _matchP2 = point; }
  // The points a three closes from, as the bar lays them out.
  std::pair<Vec3, Vec3> DefaultMatchPoints() const;
  void PlayHit() const;
  void StopArrival();

  // Droviq's rules for the bar: specials never make a three, none clears alone, and an item in the bar leaves the
  // physics of the pile.
  static SlotTimings Timings();
  bool ClearsAlone(const std::string&) const { return false; }
  bool MatchesAtRest(const std::string& key) const;
  bool MatchesOnArrival(const std::string& key) const;
  void OnArrival(const Ref<ClickableInGameItem>& item);
  void OnClearing(const Ref<ClickableInGameItem>&) {}

  float objScale = 1;
  int animationDelay = 0;
  int matchOrder = 0;
  Ref<GamePlayItemSingleContainer> previousContainer;
  Ref<GamePlayItemSingleContainer> nextContainer;
  Ref<Object> itemShadow;

 private:
  void OnDestroy() override;
  Task<> TakePositions();
  void ResetMatchPoints();

  Ref<Object> platform;
  Ref<Image> platformHighLight;
  Ref<Object> defaultP1, defaultP2, defaultCenterPos;
  Ref<ClickableInGameItem> _item;
  Vec3 _matchP1{0}, _matchP2{0}, _centerPos{0}, _platformOriginalPos{0};
  minigames::SlotMachine<GamePlayItemSingleContainer> _machine;
  Tween _bounceTween;
  bool positioned = false;
};

// The seven-slot bar: where an item goes, shifting the others, and clearing threes. What a pick is and what it counts
// is the pick rule's (pick_rule.h); the bar answers whether an item would fill it without a three.
class GamePlayItemContainers : public Component {
 public:
  static void Describe(Fields<GamePlayItemContainers>& f);

  // Called once by the in-level panel when it is made.
  void Init();
  // Places the item beside its equals, or in the first free slot; nothing when the bar is full.
  void OnItemClicked(Ref<ClickableInGameItem> item);
  bool IsFull() const;
  // Whether the item would take the bar's last slot without making a three, counting the items that wait for their
  // room beside their equals as held.
  bool FillsWithoutThree(const ClickableInGameItem& item) const;
  // The items held, left to right.
  std::vector<Ref<ClickableInGameItem>> GetItemList() const;
  // The items handed to the bar that still wait for their room beside their equals, in the order they were handed.
  std::vector<Ref<ClickableInGameItem>> WaitingItems() const;
  // Empties the slot that holds the item, if any.
  void OnUndo(Ref<ClickableInGameItem> item);

  int GetFirstVacantIndex() const;
  bool CheckInsert(const ClickableInGameItem& item, int& index) const;
  Task<> DoInsert(Ref<ClickableInGameItem> item, int index);
  void DoAppend(Ref<ClickableInGameItem> item, int index);

  const std::vector<Ref<GamePlayItemSingleContainer>>& Slots() const { return _containers; }
  // The object whose first child the fly-in times its flight to.
  Ref<Object> FlightTarget() const;

 private:
  void OnLateUpdate() override;

  std::vector<Ref<GamePlayItemSingleContainer>> _containers;
  // Handed to the bar, waiting for the room made beside their equals.
  std::vector<Ref<ClickableInGameItem>> _waiting;
  bool _initCompleted = false;
  bool devKeys = false;
};

}  // namespace zembrel::minigames::droviq
