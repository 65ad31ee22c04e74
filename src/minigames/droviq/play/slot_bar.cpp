/*
 * Places picked items in a row of slots, keeps equal ones side by side and sends the items of a
 * three off together. `OnItemClicked` asks `CheckInsert` for the place: an item that belongs
 * inside the row goes to `DoInsert`, which shifts the slots behind that place and takes the room a
 * frame later, while any other goes through `DoAppend` to the first vacant slot. Both store the
 * item in its slot and switch the slot's state, and `OnLateUpdate` runs the slots' state machines.
 * The item's `inBar` flag ties a waiting insert to its pick: once it is false, the insert gives
 * up.
 */
#include "minigames/droviq/play/slot_bar.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "engine/async/wait.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/host/launch_options.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/quote_helper.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kHopSeconds = 0.083f;
constexpr int kShiftDelayMs = 33;
constexpr int kMiddleWaitMs = 58;

void PlayHit() { PlayEffect("gameplay_item_container_hit"); }

// An empty slot's key is "", so refusing it keeps empty slots from passing as equals.
bool CanMatch(std::string_view id) { return !id.empty() && !IsSpecialId(id); }

}  // namespace

SlotTimings GamePlayItemSingleContainer::Timings() { return {}; }

bool GamePlayItemSingleContainer::MatchesAtRest(const std::string& key) const { return CanMatch(key); }

bool GamePlayItemSingleContainer::MatchesOnArrival(const std::string& key) const { return CanMatch(key); }

void GamePlayItemSingleContainer::OnArrival(const Ref<ClickableInGameItem>& item) {
  item->_isClickable = false;
  item->_isDestroyable = false;
  // Close before the camera, and nearer still as the middle of a three rises, an item in the bar covers much of the
  // pile on the screen: a finger there finds the pile through it. An item thrown back gets its colliders back as it
  // becomes pickable again.
  item->HoldOutOfThePile();
  item->SetInBar(true);
}

void GamePlayItemSingleContainer::StopArrival() { KillTweens(&GetObject()); }

void GamePlayItemSingleContainer::PlayHit() const { droviq::PlayHit(); }

// Read afresh from the markers at each call; without a marker the slot's current point stands in,
// which `SetMatchP1` or `SetMatchP2` may have moved.
std::pair<Vec3, Vec3> GamePlayItemSingleContainer::DefaultMatchPoints() const {
  return {defaultP1 ? defaultP1->WorldPosition() : _matchP1, defaultP2 ? defaultP2->WorldPosition() : _matchP2};
}

ZEMBREL_COMPONENT(GamePlayItemSingleContainer);
ZEMBREL_COMPONENT(GamePlayItemContainers);

void GamePlayItemSingleContainer::Describe(Fields<GamePlayItemSingleContainer>& f) {
  f.Add(FIELD(platform)).Add(FIELD(platformHighLight)).Add(FIELD(itemShadow)).Add(FIELD(previousContainer));
  f.Add(FIELD(nextContainer)).Add(FIELD(defaultP1)).Add(FIELD(defaultP2)).Add(FIELD(defaultCenterPos));
}

void GamePlayItemSingleContainer::Init() {
  if (auto* config = ServiceIfAny<DroviqGamePlayConfig>()) objScale = config->ObjectScale;
  _machine.Init(this);
  TakePositions().Forget();
}

Task<> GamePlayItemSingleContainer::TakePositions() {
  // Until these two frames have passed the stored points are still zero, so `positioned` is set
  // last and `PutItemIntoContainer` waits for it before it sends an item to `_centerPos`.
  co_await DelayFrames(2, DestroyToken());
  ResetMatchPoints();
  _centerPos = defaultCenterPos ? defaultCenterPos->WorldPosition() : GetObject().WorldPosition();
  _platformOriginalPos = platform ? platform->WorldPosition() : GetObject().WorldPosition();
  positioned = true;
}

void GamePlayItemSingleContainer::ResetMatchPoints() {
  _matchP1 = defaultP1 ? defaultP1->WorldPosition() : GetObject().WorldPosition();
  _matchP2 = defaultP2 ? defaultP2->WorldPosition() : GetObject().WorldPosition();
}

E_ContainerState GamePlayItemSingleContainer::GetContainerState() const { return _machine.Current(); }

void GamePlayItemSingleContainer::SwitchState(E_ContainerState state) { _machine.SwitchState(state); }

void GamePlayItemSingleContainer::StateMachineUpdate() { _machine.Update(); }

void GamePlayItemSingleContainer::OnDestroy() { _machine.Stop(); }

Ref<ClickableInGameItem> GamePlayItemSingleContainer::Item() const { return _item ? _item : nullptr; }

void GamePlayItemSingleContainer::SetItem(Ref<ClickableInGameItem> item) { _item = std::move(item); }

std::string GamePlayItemSingleContainer::GetItemKey() const { return _item ? _item->id : std::string(); }

Task<> GamePlayItemSingleContainer::PutItemIntoContainer(E_ItemAnimationType animationType) {
  // The slot may be given another item, or none, during the awaits below; this copy keeps the
  // animation on the item it began with.
  const Ref<ClickableInGameItem> item = _item;
  if (!item) co_return;
  if (!positioned) co_await WaitUntil([this] { return positioned; }, DestroyToken());
  // Measured by the game zone after the bar was made.
  if (auto* config = ServiceIfAny<DroviqGamePlayConfig>()) objScale = config->ObjectScale;
  if (animationType == E_ItemAnimationType::FLY) {
    co_await item->DoPutIntoContainerAnimation(objScale, _centerPos);
  } else {
    co_await item->StartJump(_centerPos, kHopSeconds);
  }
  // Asked again because the item may have been destroyed while it was moving.
  if (item) item->_isClickable = false;
}

Task<> GamePlayItemSingleContainer::PlayHighlightAnimation() {
  if (!platformHighLight) co_return;
  co_await TweenAlpha(platformHighLight, 1, 0.125f);
  co_await TweenAlpha(platformHighLight, 0, 0.125f);
}

void GamePlayItemSingleContainer::BounceDeeply() {
  if (!platform) return;
  // The running bounce is stopped first, and the new one is measured from the stored rest
  // position, not from where the platform is now, so hits in quick succession do not shift the
  // platform for good.
  _bounceTween.Kill();
  const Vec3 rest = _platformOriginalPos;
  const Vec3 up = Vec3(platform->WorldMatrix()[1]) * 0.5f;
  _bounceTween = Bounce(platform, rest, up);
}

Task<> GamePlayItemSingleContainer::PlatformGoDown(float amplitude, float goDownDuration, float recoverDuration) {
  if (!platform) co_return;
  const Vec3 rest = _platformOriginalPos;
  // Half of the platform's own up axis, world scale included: with a scale of 1 an `amplitude` of
  // 1 lowers it by 0.5, with a scale of 2 by 1.
  const Vec3 up = Vec3(platform->WorldMatrix()[1]) * 0.5f;
  co_await TweenWorldPosition(platform, rest - up * amplitude, goDownDuration).SetEase(Ease::Linear);
  co_await TweenWorldPosition(platform, rest, recoverDuration).SetEase(Ease::Linear);
}

Task<> GamePlayItemSingleContainer::Match() {
  // The item leaves the slot as its clearing begins: while the middle one waits, a shift that makes room for an insert
  // would otherwise take it into the next slot, where it would rest for good, cleared yet holding the slot.
  const Ref<ClickableInGameItem> item = std::exchange(_item, nullptr);
  // Copied because the field goes back to 0 below, ready for the slot's next three.
  const int order = matchOrder;
  if (item) item->cleared = true;
  // All three items close on the middle slot's second point: order 0 takes it from the next slot,
  // order 2 from the previous one, and order 1 uses its own. It is read before the middle's wait,
  // and that wait also keeps the middle from resetting its points before neighbours that start
  // with it have read them.
  Vec3 centre = _matchP2;
  if (order == 0 && nextContainer) centre = nextContainer->_matchP2;
  if (order == 2 && previousContainer) centre = previousContainer->_matchP2;
  if (order == 1) co_await DelayMs(kMiddleWaitMs, DestroyToken());
  if (item) item->PlayMatchAnimation(order, _matchP1, _matchP2, centre).Forget();
  ResetMatchPoints();
  matchOrder = 0;
  BounceDeeply();
}

void GamePlayItemContainers::Describe(Fields<GamePlayItemContainers>& f) { f.Add(FIELD(_containers)); }

void GamePlayItemContainers::Init() {
  for (const Ref<GamePlayItemSingleContainer>& slot : _containers) slot->Init();
  _initCompleted = true;
  devKeys = Shared<LaunchOptions>().dev;
}

Ref<Object> GamePlayItemContainers::FlightTarget() const {
  return _containers.empty() ? Ref<Object>() : Ref<Object>(&_containers.front()->GetObject());
}

std::vector<Ref<ClickableInGameItem>> GamePlayItemContainers::GetItemList() const {
  std::vector<Ref<ClickableInGameItem>> items;
  for (const Ref<GamePlayItemSingleContainer>& slot : _containers) {
    const Ref<ClickableInGameItem> item = slot->Item();
    if (item && !item->cleared) items.push_back(item);
  }
  return items;
}

std::vector<Ref<ClickableInGameItem>> GamePlayItemContainers::WaitingItems() const {
  std::vector<Ref<ClickableInGameItem>> items;
  for (const Ref<ClickableInGameItem>& item : _waiting) {
    // A thrown-back item stays in `_waiting` until its `DoInsert` wakes and ends, so the flag
    // decides here.
    if (item && item->inBar) items.push_back(item);
  }
  return items;
}

void GamePlayItemContainers::OnUndo(Ref<ClickableInGameItem> item) {
  for (const Ref<GamePlayItemSingleContainer>& slot : _containers) {
    if (slot->Item() == item) {
      slot->SwitchState(E_ContainerState::Vacant);
      return;
    }
  }
}

// Scans from the right for the end of the row. With items resting in slots 0 to 2 of seven and the
// rest vacant, slot 2 has an item and a vacant neighbour, which gives 3; an empty bar gives 0. The
// slot count means that there is no free end.
int GamePlayItemContainers::GetFirstVacantIndex() const {
  const int n = static_cast<int>(_containers.size());
  for (int i = n - 1; i >= 0; --i) {
    const GamePlayItemSingleContainer& slot = *_containers[static_cast<std::size_t>(i)];
    const Ref<GamePlayItemSingleContainer> next = slot.nextContainer;
    // Besides a taken last slot, this catches a row still in motion: if slot 2 has lost its item
    // but is not yet `Vacant`, slot 1 sees a busy neighbour and the bar counts as full for now.
    if (slot.GetContainerState() != E_ContainerState::Vacant &&
        (!next || next->GetContainerState() != E_ContainerState::Vacant)) {
      return n;
    }
    if (slot.Item() && next && next->GetContainerState() == E_ContainerState::Vacant) return i + 1;
    if (i == 0) return slot.Item() ? n : 0;
  }
  return 0;
}

// Also true while the end of the row is unsettled, and for a bar without slots, where both numbers
// are 0.
bool GamePlayItemContainers::IsFull() const { return GetFirstVacantIndex() >= static_cast<int>(_containers.size()); }

bool GamePlayItemContainers::FillsWithoutThree(const ClickableInGameItem& item) const {
  std::vector<Ref<ClickableInGameItem>> held = GetItemList();
  // Two picks in one frame: the one waiting for its room lands too, and only then would the bar be seen full.
  std::ranges::copy(WaitingItems(), std::back_inserter(held));
  // With seven slots, five held items and this one make six, so room is left; from six held on the
  // ids are counted.
  if (held.size() + 1 < _containers.size()) return false;
  std::map<std::string, int> counts;
  ++counts[item.id];
  for (const Ref<ClickableInGameItem>& other : held) {
    // A three of any id will free room, not just one made by this item. Two held equals of the
    // item take its count from 1 to 3.
    if (++counts[other->id] >= 3) return false;
  }
  return counts[item.id] < 3;
}

// Looks for the rightmost equal and puts the item right behind it. For a row A, B, C, another A
// gets index 1 and true; another C gets 3, which is the free end anyway, so the answer is false
// and the item is simply appended. `index` is written in both cases.
bool GamePlayItemContainers::CheckInsert(const ClickableInGameItem& item, int& index) const {
  const int first = GetFirstVacantIndex();
  index = first;
  if (first == 0) return false;
  // Starts one short of the last slot, since nothing lies behind that one.
  for (int j = static_cast<int>(_containers.size()) - 2; j >= 0; --j) {
    if (_containers[static_cast<std::size_t>(j)]->GetItemKey() == item.id) {
      index = j + 1;
      break;
    }
  }
  return index != GetFirstVacantIndex();
}

Task<> GamePlayItemContainers::DoInsert(Ref<ClickableInGameItem> item, int index) {
  // Reads as null once the bar is destroyed, so it is checked after each await before a member is
  // touched.
  const Ref<GamePlayItemContainers> self(this);
  const int n = static_cast<int>(_containers.size());
  // Thrown back or gone meanwhile: the room made for it closes as any gap does.
  const auto stillPicked = [item] { return item && item->inBar; };
  _waiting.push_back(item);
  // Whichever way the wait ends, landed, given back or with the bar gone.
  const struct Landed {
    Ref<GamePlayItemContainers> bar;
    Ref<ClickableInGameItem> item;
    ~Landed() {
      if (!bar) return;
      std::erase_if(bar->_waiting, [this](const Ref<ClickableInGameItem>& other) { return !other || other == item; });
    }
  } landed{self, item};
  // Each pass makes room at `index`; a pass that finds the room taken waits, works out a new
  // `index` and shifts again.
  for (;;) {
    for (int j = n - 1; j >= index + 1; --j) {
      const Ref<GamePlayItemSingleContainer>& slot = _containers[static_cast<std::size_t>(j)];
      if (slot->previousContainer && slot->previousContainer->Item()) {
        // The slot nearest the room moves first: for an insert at 1 into a row of three, slot 2
        // waits 33 ms and slot 3 waits 66 ms.
        slot->animationDelay = (j - index) * kShiftDelayMs;
        slot->SwitchState(E_ContainerState::GetItemFromPrevious);
      }
    }
    const Ref<GamePlayItemSingleContainer> target = _containers[static_cast<std::size_t>(index)];
    // The room is taken in the next frame, once the shifted slots have started their hops.
    co_await NextFrame(DestroyToken());
    if (!self || !target || !stillPicked()) co_return;
    if (!target->Item()) {
      target->SetItem(item);
      target->SwitchState(E_ContainerState::GetItem);
      co_return;
    }
    // Another item sent in the same frame has taken this room or shifted an item into it. This one goes where a pick
    // would send it now, once the bar has a free end again.
    co_await WaitUntil([self, stillPicked, n] { return !self || !stillPicked() || self->GetFirstVacantIndex() < n; },
                       DestroyToken());
    if (!self || !stillPicked()) co_return;
    // The row may have changed during the wait: the equals may have cleared, or now stand at its
    // end, and then no shift is needed.
    if (!CheckInsert(*item, index)) {
      DoAppend(item, GetFirstVacantIndex());
      co_return;
    }
  }
}

void GamePlayItemContainers::DoAppend(Ref<ClickableInGameItem> item, int index) {
  // `GetFirstVacantIndex` gives the slot count when there is no free end, which is turned away
  // here before anything changes.
  if (index < 0 || index >= static_cast<int>(_containers.size())) return;
  const Ref<GamePlayItemSingleContainer>& slot = _containers[static_cast<std::size_t>(index)];
  slot->SetItem(std::move(item));
  slot->SwitchState(E_ContainerState::GetItem);
}

void GamePlayItemContainers::OnItemClicked(Ref<ClickableInGameItem> item) {
  if (!item || IsFull()) return;
  // Must be set before `DoInsert` starts, which takes a false flag after its first frame as an
  // item thrown back and drops the insert.
  item->inBar = true;
  int index = 0;
  if (CheckInsert(*item, index)) {
    DoInsert(item, index).Forget();
  } else {
    DoAppend(item, GetFirstVacantIndex());
  }
}

void GamePlayItemContainers::OnLateUpdate() {
  // The slots' machines get their owner in `Init`, so none may run before it.
  if (!_initCompleted) return;
  if (devKeys && Shared<Input>().WasKeyPressed("p")) {
    for (const Ref<GamePlayItemSingleContainer>& slot : _containers) {
      LogInfo("{} state is: {}", slot->GetObject().Name(), StateName(slot->GetContainerState()));
      if (const Ref<ClickableInGameItem> item = slot->Item()) {
        LogInfo("{} item is: {}", slot->GetObject().Name(), item->GetObject().Name());
      }
    }
  }
  // Walks a copy, so that the loop stays valid if a state's work changes the bar's own list.
  for (const Ref<GamePlayItemSingleContainer>& slot : std::vector(_containers)) {
    if (slot) slot->StateMachineUpdate();
  }
}

}  // namespace zembrel::minigames::droviq
