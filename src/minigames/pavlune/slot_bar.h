#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/tween.h"
#include "engine/canvas/image.h"
#include "minigames/kit/slot_states.h"
#include "minigames/pavlune/game_play.h"

namespace zembrel::pavlune {

class ItemSingleContainer_Pavlune;

using minigames::E_ContainerState;
using minigames::E_ItemAnimationType;
using minigames::SlotTimings;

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
  // Empties the item's slot and sends it back to the map; one still waiting for its slot to be made never lands and
  // stays on the map where it stands.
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
  // The items inserted beside their equals that still wait for their slot.
  const std::vector<Ref<ClickableItem_Pavlune>>& Waiting() const { return _waiting; }

  std::vector<Ref<ItemSingleContainer_Pavlune>> _containers;

 private:
  void OnLateUpdate() override;

  Ref<GamePlay_Pavlune> _gamePlay;
  bool _initCompleted = false;
  // Items inserted beside their equals, waiting for the slots to their right to make room.
  std::vector<Ref<ClickableItem_Pavlune>> _waiting;
};

// One slot of the bar, driven by the kit's slot machine with the rules below.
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
  // The slot's part in clearing a triple; it is free when this completes.
  Task<> Match();
  void BounceDeeply();
  void BounceShallowly();
  Task<> PlatformGoDown(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlatformGoUp(float amplitude, float goDownDuration, float recoverDuration);
  Task<> PlayHighlightAnimation();
  void PlaySound(const std::string& name) const;
  void PlayHit() const;
  // The points a three closes from, as the bar lays them out.
  std::pair<Vec3, Vec3> DefaultMatchPoints() const;
  void StopArrival();
  // A new shape of the window lays the bar out anew: the slot's points, its platform and the item resting in it follow
  // the slot to where it now stands.
  void FollowLayout();

  // The city's rules for the bar: boosters clear alone once they rest, and never complete a three as they land, nor
  // does a light ball; an item that clears is gone for an undo.
  static SlotTimings Timings() { return {}; }
  bool ClearsAlone(const std::string& key) const;
  bool MatchesAtRest(const std::string&) const { return true; }
  bool MatchesOnArrival(const std::string& key) const;
  void OnArrival(const Ref<ClickableItem_Pavlune>& item);
  void OnClearing(const Ref<ClickableItem_Pavlune>& item);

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
  void OnDestroy() override;
  Task<> CaptureAnchors();
  // Where this slot's item rests: the slot's centre moved by the offset of the item's look on the bar.
  Vec3 RestingPoint(const ClickableItem_Pavlune& item) const;
  void Bounce(std::vector<float> offsets);
  Task<> PlatformDip(float depth, float goDownDuration, float recoverDuration);

  Ref<ClickableItem_Pavlune> _item;
  minigames::SlotMachine<ItemSingleContainer_Pavlune> _machine;
  Ref<GamePlay_Pavlune> _gamePlay;
  Vec3 _matchP1{0};
  Vec3 _matchP2{0};
  Vec3 _centerPos{0};
  Vec3 _platformOriginalPos{0};
  bool _anchorsCaptured = false;
  Tween _bounceTween;
};

}  // namespace zembrel::pavlune
