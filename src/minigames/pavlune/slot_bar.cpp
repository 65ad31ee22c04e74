/*
 * Places tapped items in a row of linked slots and moves the slots' visible parts. A tap is
 * checked against a full bar, booked with the play engine, then appended at the free end or
 * inserted beside an equal item, which first shifts the items to its right. The bar picks slots
 * and switches their states; a slot supplies the flight, clearing and bounces that go with them.
 * Slots cache world points, so Init must run before updates do any work, and the cached points
 * then follow the layout. Steps that wait across frames check afterwards that item and slot still
 * belong together.
 */
#include "minigames/pavlune/slot_bar.h"

#include <algorithm>
#include <array>
#include <map>

#include "engine/async/wait.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/host/launch_options.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/scene.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/quote_helper.h"

namespace zembrel::pavlune {
namespace {

constexpr int kShiftDelayPerSlotMs = 33;
// The middle slot of a triple waits this long before its item starts to clear; the outer two start
// at once.
constexpr int kCentreMatchDelayMs = 58;
constexpr float kHopSeconds = 0.083f;
// A bar width at or below this is logged as zero; the item flies all the same.
constexpr float kFlatBarWidth = 0.01f;
// How far a slot's centre may drift before what rests on it follows.
constexpr float kLayoutSlack = 1e-3f;
constexpr float kBounceStep = 0.058f;
constexpr float kHighlightSeconds = 0.125f;
constexpr std::string_view kHitSound = "gameplay_item_container_hit";
// Items that clear on their own once they rest, and those that never complete a triple when they land.
constexpr std::array<std::string_view, 3> kSelfClearing = {"lightning", "extraTime", "bp_cookie"};
constexpr std::array<std::string_view, 4> kNoArrivalMatch = {"lightning", "extraTime", "bp_cookie", "lightBall"};

// Compares whole ids, case included. The list's length is deduced, so lists of three and of four
// share the function.
template <size_t N>
bool IsOneOf(const std::string& id, const std::array<std::string_view, N>& ids) {
  return std::ranges::find(ids, id) != ids.end();
}

}  // namespace

ZEMBREL_COMPONENT(ItemContainers_Pavlune);
ZEMBREL_COMPONENT(ItemSingleContainer_Pavlune);

bool ItemSingleContainer_Pavlune::ClearsAlone(const std::string& key) const { return IsOneOf(key, kSelfClearing); }

bool ItemSingleContainer_Pavlune::MatchesOnArrival(const std::string& key) const {
  return !IsOneOf(key, kNoArrivalMatch);
}

void ItemSingleContainer_Pavlune::OnArrival(const Ref<ClickableItem_Pavlune>& item) { item->OnItemClicked(); }

// The flag also keeps PutItemIntoContainer from sending a clearing item back to the slot's resting
// point.
void ItemSingleContainer_Pavlune::OnClearing(const Ref<ClickableItem_Pavlune>& item) { item->isGone = true; }

void ItemSingleContainer_Pavlune::PlayHit() const { PlaySound(std::string(kHitSound)); }

// Reads the anchors as they stand now. A slot without an anchor answers its cached point instead,
// which SetMatchP1 or SetMatchP2 may have changed.
std::pair<Vec3, Vec3> ItemSingleContainer_Pavlune::DefaultMatchPoints() const {
  return {defaultP1 ? defaultP1->WorldPosition() : _matchP1, defaultP2 ? defaultP2->WorldPosition() : _matchP2};
}

void ItemSingleContainer_Pavlune::StopArrival() { KillTweens(Ref<ItemSingleContainer_Pavlune>(this).As<Mortal>()); }

void ItemSingleContainer_Pavlune::OnDestroy() { _machine.Stop(); }

void ItemContainers_Pavlune::Describe(Fields<ItemContainers_Pavlune>& f) { f.Add(FIELD(_containers)); }

void ItemContainers_Pavlune::Init() {
  for (const auto& slot : _containers) slot->Init();
  _initCompleted = true;
  _gamePlay = Service<GamePlay_Pavlune>();
}

// All slots follow the layout before any state machine runs, so a move started in this update aims
// at the slot's present place and not at last frame's. The state dump at the end needs a dev
// launch and the P key.
void ItemContainers_Pavlune::OnLateUpdate() {
  if (!_initCompleted) return;
  for (const auto& slot : _containers) {
    if (slot) slot->FollowLayout();
  }
  for (const auto& slot : _containers) {
    if (slot) slot->StateMachineUpdate();
  }
  if (!Shared<LaunchOptions>().dev || !Shared<Input>().WasKeyPressed("p")) return;
  for (const auto& slot : _containers) {
    LogInfo("{} state is: {}", slot->GetObject().Name(), StateName(slot->GetContainerState()));
    if (slot->Item()) LogInfo("{} item is: {}", slot->GetObject().Name(), slot->Item()->GetObject().Name());
  }
}

// The order matters: the full-bar check counts the tapped item on its own, so it has to run before
// the item enters a slot or the waiting list. The vacancy check at the top keeps DoAppend's index
// inside the bar.
void ItemContainers_Pavlune::OnItemClicked(Ref<ClickableItem_Pavlune> item) {
  const int n = static_cast<int>(_containers.size());
  if (GetFirstVacantIndex() >= n) {
    LogError("GetFirstVacantIndex() >= _containers.Length");
    return;
  }
  // The last goal item wins the level whatever the bar then holds, so it opens no offer.
  if (!_gamePlay || !_gamePlay->IsWinningPick(*item)) CheckCanContinue(*item);
  if (_gamePlay) _gamePlay->PickItem(item);
  int index = 0;
  if (CheckInsert(*item, index)) {
    DoInsert(item, index).Forget();
  } else {
    DoAppend(item, GetFirstVacantIndex());
  }
}

// An item still waiting for its room is in no slot, so the waiting list is searched first; erasing
// it there is also what tells DoInsert to give up. An item that has begun to clear has left its
// slot, so the loop finds nothing and the call does nothing.
void ItemContainers_Pavlune::OnUndo(Ref<ClickableItem_Pavlune> item) {
  if (std::erase(_waiting, item) > 0) {
    item->CallOffPick();
    return;
  }
  for (const auto& slot : _containers) {
    if (slot->Item() != item) continue;
    slot->SwitchState(E_ContainerState::Vacant);
    item->Undo().Forget();
    return;
  }
}

// Counts by state, not by content: a slot whose item has just left to be cleared holds nothing but
// is not yet vacant.
int ItemContainers_Pavlune::VacantContainerCount() const {
  return static_cast<int>(std::ranges::count_if(
      _containers, [](const auto& slot) { return slot && slot->GetContainerState() == E_ContainerState::Vacant; }));
}

std::vector<Ref<ClickableItem_Pavlune>> ItemContainers_Pavlune::GetItemList() const {
  std::vector<Ref<ClickableItem_Pavlune>> items;
  for (const auto& slot : _containers) {
    if (slot && slot->Item()) items.push_back(slot->Item());
  }
  return items;
}

// Scans from the right for the last item with a vacant slot after it. With items in slots 0 to 2
// of seven, slots 6 to 3 are passed over, slot 2 has an item and a vacant neighbour, and the
// answer is 3. Two busy neighbours met before that, or a busy last slot, give n, so a triple
// clearing at the right end closes the bar to taps until it is done. Gaps further left do not
// count.
int ItemContainers_Pavlune::GetFirstVacantIndex() const {
  const int n = static_cast<int>(_containers.size());
  for (int i = n - 1; i >= 0; --i) {
    const auto& slot = _containers[i];
    const auto& next = slot->nextContainer;
    const bool vacant = slot->GetContainerState() == E_ContainerState::Vacant;
    if (!vacant && (!next || next->GetContainerState() != E_ContainerState::Vacant)) return n;
    if (slot->Item() && next && next->GetContainerState() == E_ContainerState::Vacant) return i + 1;
    if (i == 0) return slot->Item() ? n : 0;
  }
  return 0;
}

// Reports a full bar when six items are already held or on their way and the tapped one makes no
// three. Holding A A B B C D, a tapped C gives at most two of a kind and reports; a tapped A gives
// three and does not, since that triple will free slots.
void ItemContainers_Pavlune::CheckCanContinue(const ClickableItem_Pavlune& item) {
  // Those still waiting for their room will take a slot as well.
  auto items = GetItemList();
  items.insert(items.end(), _waiting.begin(), _waiting.end());
  if (static_cast<int>(items.size()) < kOutOfSlotsItems) return;
  std::map<std::string, int> counts{{item.id, 1}};
  for (const auto& held : items) ++counts[held->id];
  if (std::ranges::any_of(counts, [](const auto& entry) { return entry.second >= 3; })) return;
  if (_gamePlay) _gamePlay->OutOfSlots();
}

// Looks for the rightmost equal item and puts the new one just after it. With A A B in slots 0 to
// 2, a tapped A gets index 2 and an insert. A tapped B gets 3, which is the first vacant slot, so
// the answer is false and a plain append will do; the same goes for an item without an equal.
bool ItemContainers_Pavlune::CheckInsert(const ClickableItem_Pavlune& item, int& index) const {
  const int firstVacant = GetFirstVacantIndex();
  index = firstVacant;
  if (firstVacant == 0) return false;
  for (int j = static_cast<int>(_containers.size()) - 1; j >= 1; --j) {
    const auto held = _containers[j - 1]->Item();
    if (held && held->id == item.id) {
      index = j;
      break;
    }
  }
  return index != firstVacant;
}

// Makes room at the index, waits a frame and lands the item there. When something else holds the
// room by then, it waits for a free end, works out the place anew and tries again. The item stays
// in the waiting list throughout, which is how OnUndo and the full-bar check know of it.
Task<> ItemContainers_Pavlune::DoInsert(Ref<ClickableItem_Pavlune> item, int index) {
  const Ref<ItemContainers_Pavlune> self(this);
  const int n = static_cast<int>(_containers.size());
  // Undone meanwhile, it has left the list: the room made for it closes as any gap does.
  const auto waits = [self, item] {
    return self && item && std::ranges::find(self->_waiting, item) != self->_waiting.end();
  };
  _waiting.push_back(item);
  for (;;) {
    LogError("DoInsert: {} index: {}", item->GetObject().Name(), index);
    // Goes from right to left so that an item is handed on before its slot receives the next one.
    // The delays ripple outwards: with index 2 and items in slots 0 to 3, slot 4 waits 66 ms and
    // slot 3 waits 33 ms. Slots with nothing to their left are skipped.
    for (int i = n - 1; i > index; --i) {
      const auto& slot = _containers[i];
      if (!slot->previousContainer || !slot->previousContainer->Item()) continue;
      slot->animationDelay = kShiftDelayPerSlotMs * (i - index);
      slot->SwitchState(E_ContainerState::GetItemFromPrevious);
    }
    const Ref<ItemSingleContainer_Pavlune> target = _containers[index];
    // The room is taken in the next frame's update, once the shifted slots have started their moves.
    co_await NextFrame(DestroyToken());
    // A true answer from waits() also proves that the bar still exists, so its members may be used
    // after the wait.
    if (!waits() || !target) break;
    if (!target->Item()) {
      std::erase(_waiting, item);
      target->SetItem(item);
      target->SwitchState(E_ContainerState::GetItem);
      co_return;
    }
    // Another insert asked for in the same frame has taken or shifted into this room. The item goes where a tap would
    // send it now, once the bar has a free end again.
    co_await WaitUntil([self, waits, n] { return !waits() || self->GetFirstVacantIndex() < n; }, DestroyToken());
    if (!waits()) co_return;
    // The equals may have cleared or moved during the wait, so the old index no longer counts.
    // CheckInsert writes the new one into the local copy, which the next round of the loop uses.
    if (!CheckInsert(*item, index)) {
      std::erase(_waiting, item);
      DoAppend(item, GetFirstVacantIndex());
      co_return;
    }
  }
  if (self) std::erase(_waiting, item);
}

// The item is set before the switch because the arriving state works on whatever the slot holds.
// The index must lie inside the bar; callers make sure of a free end first.
void ItemContainers_Pavlune::DoAppend(Ref<ClickableItem_Pavlune> item, int index) {
  _containers[index]->SetItem(item);
  _containers[index]->SwitchState(E_ContainerState::GetItem);
}

void ItemSingleContainer_Pavlune::Describe(Fields<ItemSingleContainer_Pavlune>& f) {
  f.Add(FIELD(platformImageIndex))
      .Add(FIELD(platform))
      .Add(FIELD(platformHighLight))
      .Add(FIELD(previousContainer))
      .Add(FIELD(nextContainer))
      .Add(FIELD(itemShadow))
      .Add(FIELD(defaultP1))
      .Add(FIELD(defaultP2))
      .Add(FIELD(defaultCenterPos))
      .Add(FIELD(themePostfix));
}

// The theme replaces the postfix only when the difficulty has a theme name; otherwise the field's
// own value stands. Index 2 with "Blue" asks for "Qzv_GamePanel_Platform_2_Blue" and
// "Qzv_GamePanel_Platform_2_Highlight_Blue".
void ItemSingleContainer_Pavlune::Init() {
  _gamePlay = Service<GamePlay_Pavlune>();
  _anchorsCaptured = false;
  _machine.Init(this);
  CaptureAnchors().Forget();
  if (_gamePlay) {
    if (std::string theme = ThemeName(_gamePlay->gamePlayDifficulty); !theme.empty()) themePostfix = theme;
  }
  if (const auto* sprites = Service<SpriteCenter_Pavlune>()) {
    if (platform) {
      platform->SetSprite(
          sprites->UIIcon(fmt::format("Qzv_GamePanel_Platform_{}_{}", platformImageIndex, themePostfix)));
    }
    if (platformHighLight) {
      platformHighLight->SetSprite(
          sprites->UIIcon(fmt::format("Qzv_GamePanel_Platform_{}_Highlight_{}", platformImageIndex, themePostfix)));
    }
  }
}

// Reads the anchors two frames after Init. Until then the flag is down and FollowLayout leaves the
// slot alone, so it cannot take the difference from an uncaptured centre for a move of the layout.
Task<> ItemSingleContainer_Pavlune::CaptureAnchors() {
  co_await DelayFrames(2);
  if (defaultP1) _matchP1 = defaultP1->WorldPosition();
  if (defaultP2) _matchP2 = defaultP2->WorldPosition();
  if (defaultCenterPos) _centerPos = defaultCenterPos->WorldPosition();
  if (platform) _platformOriginalPos = platform->GetObject().WorldPosition();
  _anchorsCaptured = true;
}

void ItemSingleContainer_Pavlune::FollowLayout() {
  if (!_anchorsCaptured || !defaultCenterPos) return;
  const Vec3 shift = defaultCenterPos->WorldPosition() - _centerPos;
  if (glm::length(shift) < kLayoutSlack) return;
  // Adding the shift brings the cached centre onto its anchor, so the next frame sees no drift.
  // The match points are moved rather than read again, which keeps any change a triple has made to
  // them.
  _centerPos += shift;
  _matchP1 += shift;
  _matchP2 += shift;
  _platformOriginalPos += shift;
  if (platform) {
    // A bounce under way would end where the platform stood before.
    _bounceTween.Kill();
    // PlatformDip's tweens are not held in _bounceTween, so they are stopped through the platform
    // they move.
    KillTweens(platform->GetObject());
    platform->GetObject().SetWorldPosition(_platformOriginalPos);
  }
  if (_item && _item->isOnBar) _item->FollowBar(RestingPoint(*_item));
}

// The look's default from the alias list, when there is one, replaces the item's own and supplies
// the offset. Without a look the item rests on the bare centre. The offset moves x and y; z stays
// the slot's.
Vec3 ItemSingleContainer_Pavlune::RestingPoint(const ClickableItem_Pavlune& item) const {
  Ref<Item_MorvaneEditor> look = item.Editor();
  const auto* alias =
      _gamePlay && _gamePlay->GetItemAliasManager() ? _gamePlay->GetItemAliasManager()->ItemAlias().Get() : nullptr;
  if (alias && look) {
    if (const auto fallback = alias->GetDefaultItem(*look)) look = fallback;
  }
  const Vec2 barOffset = look ? look->barOffset : Vec2(0);
  return Vec3(_centerPos.x + barOffset.x, _centerPos.y + barOffset.y, _centerPos.z);
}

E_ContainerState ItemSingleContainer_Pavlune::GetContainerState() const { return _machine.Current(); }

void ItemSingleContainer_Pavlune::SwitchState(E_ContainerState state) { _machine.SwitchState(state); }

void ItemSingleContainer_Pavlune::StateMachineUpdate() { _machine.Update(); }

std::string ItemSingleContainer_Pavlune::GetItemKey() const { return _item ? _item->id : std::string(); }

Ref<Object> ItemSingleContainer_Pavlune::GetItem() const {
  return _item ? Ref<Object>(_item->GetObject()) : Ref<Object>();
}

// Flies an item from the map, resizing it for the bar, or hops one over from a neighbouring slot
// without a new size. Completes at once when the slot is empty.
Task<> ItemSingleContainer_Pavlune::PutItemIntoContainer(E_ItemAnimationType animationType) {
  // Held locally, since an undo or a shift can change _item while the move runs.
  const Ref<ClickableItem_Pavlune> item = _item;
  if (!item) co_return;
  Ref<Item_MorvaneEditor> look = item->Editor();
  const auto* alias =
      _gamePlay && _gamePlay->GetItemAliasManager() ? _gamePlay->GetItemAliasManager()->ItemAlias().Get() : nullptr;
  if (alias && look) {
    if (const auto fallback = alias->GetDefaultItem(*look)) look = fallback;
  }
  const Vec2 barSize = look ? look->barSize : Vec2(1);
  // Set before the move starts, so FollowLayout already treats the item as one of the bar's while
  // it travels.
  item->isOnBar = true;
  const Vec3 target = RestingPoint(*item);
  const Ref<ItemSingleContainer_Pavlune> self(this);
  if (animationType == E_ItemAnimationType::FLY) {
    if (barSize.x <= kFlatBarWidth) LogError("{}: This item size is 0.", look ? look->GetObject().Name() : "");
    const IGamePanel* panel = _gamePlay ? _gamePlay->GamePanel() : nullptr;
    // Scales the bar size to the panel: a ratio of 0.8 turns 1.5 by 1 into 1.2 by 0.8. Without a
    // panel the size is used as it is.
    const float ratio = panel ? panel->BarsizeRatio() : 1;
    co_await item->DoPutIntoContainerAnimation(Vec3(ratio * barSize.x, ratio * barSize.y, 0), target);
  } else {
    co_await item->StartJump(target, kHopSeconds);
  }
  if (item) LogInfo("({:.2f}, {:.2f}) => {}", barSize.x, barSize.y, VectorText(item->GetObject().LocalPosition()));
  // The window took another shape on the way, and the bar with it: the item rests where its slot now is.
  if (self && item && self->_item == item && !item->isGone) {
    if (const Vec3 rest = self->RestingPoint(*item); glm::length(rest - target) >= kLayoutSlack) item->FollowBar(rest);
  }
}

// Starts the item's clearing animation without waiting for its end, so the slot is free again
// while the item may still be playing. An item clearing alone has order 0 as well, and so takes
// the centre of the slot to its right.
Task<> ItemSingleContainer_Pavlune::Match() {
  // The item leaves the slot as its clearing begins: while the middle one waits, a shift that makes room for an insert
  // would otherwise take it into the next slot, where it would rest for good, neither cleared nor undoable.
  const Ref<ClickableItem_Pavlune> item = std::exchange(_item, nullptr);
  const int order = matchOrder;
  Vec3 centre = _matchP2;
  if (order == 0 && nextContainer) {
    // The outer slots aim at the middle slot's second point. The middle one restores its points
    // after its own delay, so the outer two, starting with it, read the point as the triple left
    // it.
    centre = nextContainer->GetMatchPositions().second;
  } else if (order == 2 && previousContainer) {
    centre = previousContainer->GetMatchPositions().second;
  } else if (order == 1) {
    co_await DelayMs(kCentreMatchDelayMs);
  }
  if (item) item->PlayMatchAnimation(order, _matchP1, _matchP2, centre).Forget();
  // Puts the points back on their anchors, since a triple may have moved them for this one
  // clearing.
  if (defaultP1) _matchP1 = defaultP1->WorldPosition();
  if (defaultP2) _matchP2 = defaultP2->WorldPosition();
  matchOrder = 0;
  BounceDeeply();
}

// Each offset is a swing away from the platform's resting height and back, one step each way. The
// targets are absolute heights, so a bounce cut short by the next leaves no lasting drift.
void ItemSingleContainer_Pavlune::Bounce(std::vector<float> offsets) {
  _bounceTween.Kill();
  if (!platform) return;
  const Ref<Object> plate = platform->GetObject();
  Sequence sequence;
  for (const float offset : offsets) {
    sequence.Append(TweenY(plate, Space::World, _platformOriginalPos.y + offset, kBounceStep).SetEase(Ease::Linear));
    sequence.Append(TweenY(plate, Space::World, _platformOriginalPos.y, kBounceStep).SetEase(Ease::Linear));
  }
  _bounceTween = sequence;
}

// Three swings, six steps of 0.058 s, about 0.35 s in all.
void ItemSingleContainer_Pavlune::BounceDeeply() { Bounce({-0.4f, 0.2f, -0.1f}); }

void ItemSingleContainer_Pavlune::BounceShallowly() { Bounce({0.2f, -0.1f}); }

// Moves in depth alone on the way out, but restores the whole position on the way back, so x and y
// end at rest too.
Task<> ItemSingleContainer_Pavlune::PlatformDip(float depth, float goDownDuration, float recoverDuration) {
  if (!platform) co_return;
  const Ref<Object> plate = platform->GetObject();
  co_await TweenZ(plate, Space::World, _platformOriginalPos.z + depth, goDownDuration).SetEase(Ease::Linear);
  co_await TweenWorldPosition(plate, _platformOriginalPos, recoverDuration).SetEase(Ease::Linear);
}

Task<> ItemSingleContainer_Pavlune::PlatformGoDown(float amplitude, float goDownDuration, float recoverDuration) {
  return PlatformDip(-amplitude, goDownDuration, recoverDuration);
}

Task<> ItemSingleContainer_Pavlune::PlatformGoUp(float amplitude, float goDownDuration, float recoverDuration) {
  return PlatformDip(amplitude, goDownDuration, recoverDuration);
}

// Fades in and out again, a quarter of a second in all.
Task<> ItemSingleContainer_Pavlune::PlayHighlightAnimation() {
  if (!platformHighLight) co_return;
  co_await TweenAlpha(platformHighLight, 1, kHighlightSeconds).SetEase(Ease::Linear);
  co_await TweenAlpha(platformHighLight, 0, kHighlightSeconds).SetEase(Ease::Linear);
}

void ItemSingleContainer_Pavlune::PlaySound(const std::string& name) const {
  if (const auto* audio = Service<AudioCenter_Pavlune>()) audio->PlaySfx(name);
}

}  // namespace zembrel::pavlune
