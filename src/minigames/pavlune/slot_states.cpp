/*
 * Runs one slot through its states: empty, resting, receiving a tapped item, clearing, and taking
 * an item from the right or left neighbour. The machine makes a fresh state object at each switch,
 * calls its Enter, and forwards updates to it. Longer steps run as coroutines that hold their own
 * state object and check its current flag after waiting, so one whose state has been left does
 * nothing more. States also read and switch neighbouring slots, which is how gaps close and
 * triples clear together.
 */
#include "minigames/pavlune/slot_states.h"

#include <array>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "minigames/pavlune/map_items.h"

namespace zembrel::pavlune {
namespace {

// The item counts for triples to its right or left only after this rest, since matching asks for
// Occupied neighbours.
constexpr int kRestAfterLandingMs = 200;
constexpr float kPullDip = 0.1f;
constexpr float kShiftDip = 0.125f;
constexpr float kDipSeconds = 0.03f;
constexpr std::string_view kHitSound = "gameplay_item_container_hit";
// Items that clear on their own once they rest, and those that never complete a triple when they land.
constexpr std::array<std::string_view, 3> kSelfClearing = {"lightning", "extraTime", "bp_cookie"};
constexpr std::array<std::string_view, 4> kNoArrivalMatch = {"lightning", "extraTime", "bp_cookie", "lightBall"};

template <size_t N>
bool IsOneOf(const std::string& id, const std::array<std::string_view, N>& ids) {
  return std::ranges::find(ids, id) != ids.end();
}

// A missing neighbour counts as not occupied, which covers both ends of the bar. So does a slot
// whose item is still flying, hopping or shifting in.
bool IsOccupied(const Ref<ItemSingleContainer_Pavlune>& slot) {
  return slot && slot->GetContainerState() == E_ContainerState::Occupied;
}

// An empty slot that, once settled, pulls in the item resting to its right. Each pull empties the
// next slot in turn, so a gap travels right until no item follows it.
class Vacant final : public ContainerState_Pavlune, public std::enable_shared_from_this<Vacant> {
 public:
  void Enter() override {
    if (_container->itemShadow) _container->itemShadow->SetActive(false);
    _container->ReleaseItem();
    // Takes the delay and zeroes it in one step, so it cannot be waited out twice. Without a delay
    // the slot still lets one frame pass before it may pull.
    Settle(shared_from_this(), std::exchange(_container->animationDelay, 0)).Forget();
  }
  void Exit() override { exiting = true; }
  void LogicUpdate() override {
    const auto& next = _container->nextContainer;
    if (standby && !exiting && next && next->Item() && IsOccupied(next)) {
      _container->SwitchState(E_ContainerState::GetItemFromNext);
    }
  }

 private:
  static Task<> Settle(std::shared_ptr<Vacant> self, int delayMs) {
    if (delayMs != 0) {
      co_await DelayMs(delayMs);
    } else {
      co_await NextFrame();
    }
    self->standby = true;
  }
};

// A resting item. This state starts the clearing of items that go alone, and of triples that come
// together by shifting or closing a gap rather than by a landing.
class Occupied final : public ContainerState_Pavlune {
 public:
  void Enter() override {
    if (_container->itemShadow) _container->itemShadow->SetActive(true);
  }
  void Exit() override { exiting = true; }
  void LogicUpdate() override {
    const Ref<ItemSingleContainer_Pavlune> slot = _container;
    if (IsOneOf(slot->GetItemKey(), kSelfClearing)) {
      if (slot->nextContainer) {
        slot->SwitchState(E_ContainerState::Match);
      } else if (!reported) {
        reported = true;
        LogError("{}: \"{}\" rests in the last slot, where it cannot clear alone; it stays", slot->GetObject().Path(),
                 slot->GetItemKey());
      }
    }
    if (!slot->Item()) {
      slot->SwitchState(E_ContainerState::Vacant);
      return;
    }
    if (current == false) return;
    // The leftmost slot of the three finds the triple by looking two places right: with equals
    // resting in slots 2, 3 and 4, slot 2 acts. All three must be Occupied, so an item still on
    // the move holds the clearing back until it rests.
    const auto next = slot->nextContainer;
    const auto after = next ? next->nextContainer : nullptr;
    if (!next || !next->Item() || !after || !after->Item()) return;
    const std::string key = slot->GetItemKey();
    if (key != next->GetItemKey() || key != after->GetItemKey() || !IsOccupied(next) || !IsOccupied(after)) return;
    const Vec3 centre = next->GetMatchPositions().second;
    slot->SetMatchP2(centre);
    after->SetMatchP2(centre);
    // The orders are set on all three before the first switch, because a slot reads its order as
    // its clearing begins.
    slot->matchOrder = 0;
    next->matchOrder = 1;
    after->matchOrder = 2;
    slot->SwitchState(E_ContainerState::Match);
    next->SwitchState(E_ContainerState::Match);
    after->SwitchState(E_ContainerState::Match);
  }

 private:
  // Limits the log to one line for each stay, as the update runs again and again.
  bool reported = false;
};

// Brings a newly placed item in by flight, then either clears a triple at once or bounces and
// comes to rest.
class GetItem final : public ContainerState_Pavlune, public std::enable_shared_from_this<GetItem> {
 public:
  void Enter() override { Arrive(shared_from_this()).Forget(); }
  void Exit() override {
    // Lowered before the tweens are killed, so that Arrive, should it resume because of that,
    // finds itself called off.
    current = false;
    KillTweens(_container.As<Mortal>());
  }
  void LogicUpdate() override {}

 private:
  static Task<> Arrive(std::shared_ptr<GetItem> self) {
    const Ref<ItemSingleContainer_Pavlune> slot = self->_container;
    const Ref<ClickableItem_Pavlune> item = slot->Item();
    if (!item) {
      slot->SwitchState(E_ContainerState::Vacant);
      co_return;
    }
    item->OnItemClicked();
    co_await slot->PutItemIntoContainer(E_ItemAnimationType::FLY);
    // An undo during the flight has taken the item back: the arrival is called off.
    if (!self->current || !slot || slot->Item() != item) co_return;
    slot->PlayHighlightAnimation().Forget();
    slot->PlaySound(std::string(kHitSound));
    if (CheckMatch(*slot)) {
      DoMatch(slot);
      co_return;
    }
    item->PlayFlyIntoContainerBounceAnimation();
    slot->BounceDeeply();
    co_await DelayMs(kRestAfterLandingMs);
    if (self->current && slot) slot->SwitchState(E_ContainerState::Occupied);
  }

  // Looks left only, as a new item is placed after its equals. If one of the two is still shifting
  // the answer is false; the item then comes to rest, and Occupied finds the triple once all three
  // are still.
  static bool CheckMatch(const ItemSingleContainer_Pavlune& slot) {
    const std::string key = slot.GetItemKey();
    if (key.empty() || IsOneOf(key, kNoArrivalMatch)) return false;
    const auto left = slot.previousContainer;
    const auto leftLeft = left ? left->previousContainer : nullptr;
    return IsOccupied(left) && IsOccupied(leftLeft) && left->GetItemKey() == key && leftLeft->GetItemKey() == key;
  }

  // Needs CheckMatch to have said yes, which proves both left neighbours exist. The outer first
  // points move one unit outwards: a right slot's at x = 4 goes to 5, a left slot's at x = 2 goes
  // to 1. The middle slot keeps its points.
  static void DoMatch(const Ref<ItemSingleContainer_Pavlune>& slot) {
    const Ref<ItemSingleContainer_Pavlune> left = slot->previousContainer;
    const Ref<ItemSingleContainer_Pavlune> leftLeft = left->previousContainer;
    slot->SetMatchP2(slot->defaultP2->WorldPosition());
    slot->SetMatchP1(slot->defaultP1->WorldPosition() + Vec3(1, 0, 0));
    leftLeft->SetMatchP2(leftLeft->defaultP2->WorldPosition());
    leftLeft->SetMatchP1(leftLeft->defaultP1->WorldPosition() - Vec3(1, 0, 0));
    slot->matchOrder = 2;
    left->matchOrder = 1;
    leftLeft->matchOrder = 0;
    slot->SwitchState(E_ContainerState::Match);
    left->SwitchState(E_ContainerState::Match);
    leftLeft->SwitchState(E_ContainerState::Match);
  }
};

class MatchState final : public ContainerState_Pavlune, public std::enable_shared_from_this<MatchState> {
 public:
  void Enter() override {
    // From here on the item is gone: an undo passes over it.
    if (const auto item = _container->Item()) item->isGone = true;
    Clear(shared_from_this()).Forget();
  }
  // Clears the order and delay before the next state enters, so a following Vacant settles after
  // one frame and a later clearing does not inherit this one's place in the triple.
  void Exit() override {
    current = false;
    _container->matchOrder = 0;
    _container->animationDelay = 0;
  }
  void LogicUpdate() override {}

 private:
  static Task<> Clear(std::shared_ptr<MatchState> self) {
    const Ref<ItemSingleContainer_Pavlune> slot = self->_container;
    co_await slot->Match();
    if (self->current && slot) slot->SwitchState(E_ContainerState::Vacant);
  }
};

// Closes a gap from the right. It goes back to Vacant when the neighbour has nothing to give.
class GetItemFromNext final : public ContainerState_Pavlune, public std::enable_shared_from_this<GetItemFromNext> {
 public:
  void Enter() override { Pull(shared_from_this()).Forget(); }
  void Exit() override { current = false; }
  void LogicUpdate() override {}

 private:
  static Task<> Pull(std::shared_ptr<GetItemFromNext> self) {
    const Ref<ItemSingleContainer_Pavlune> slot = self->_container;
    if (!slot->nextContainer || !slot->nextContainer->Item()) {
      slot->SwitchState(E_ContainerState::Vacant);
      co_return;
    }
    slot->GetItemFromNextContainer();
    co_await slot->PutItemIntoContainer(E_ItemAnimationType::JUMP);
    if (!self->current || !slot) co_return;
    slot->PlayHighlightAnimation().Forget();
    slot->PlaySound(std::string(kHitSound));
    // Item and platform get the same depth and times, so they sink and rise together.
    if (const auto item = slot->Item()) item->PlayGoDownAnimation(kPullDip, kDipSeconds, kDipSeconds).Forget();
    co_await slot->PlatformGoDown(kPullDip, kDipSeconds, kDipSeconds);
    if (self->current && slot) slot->SwitchState(E_ContainerState::Occupied);
  }
};

// Makes room for an insert by taking the left neighbour's item.
class GetItemFromPrevious final : public ContainerState_Pavlune,
                                  public std::enable_shared_from_this<GetItemFromPrevious> {
 public:
  void Enter() override { Shift(shared_from_this()).Forget(); }
  void Exit() override {
    current = false;
    _container->animationDelay = 0;
  }
  void LogicUpdate() override {}

 private:
  static Task<> Shift(std::shared_ptr<GetItemFromPrevious> self) {
    const Ref<ItemSingleContainer_Pavlune> slot = self->_container;
    if (!slot->previousContainer || !slot->previousContainer->Item()) {
      slot->SwitchState(E_ContainerState::Vacant);
      co_return;
    }
    // The item is taken before the delay, not after it, so the slot to the left can be refilled
    // while this one still waits to start its hop.
    slot->GetItemFromPreviousContainer();
    co_await DelayMs(slot->animationDelay);
    if (!self->current || !slot) co_return;
    // The item may have been taken back during the delay. The slot then dips without it and turns
    // Occupied, whose next update finds it empty and makes it Vacant.
    if (slot->Item()) {
      co_await slot->PutItemIntoContainer(E_ItemAnimationType::JUMP);
      if (!self->current || !slot) co_return;
      slot->PlayHighlightAnimation().Forget();
      slot->PlaySound(std::string(kHitSound));
    }
    if (const auto item = slot->Item()) item->PlayGoDownAnimation(kShiftDip, kDipSeconds, kDipSeconds).Forget();
    co_await slot->PlatformGoDown(kShiftDip, kDipSeconds, kDipSeconds);
    if (!self->current || !slot) co_return;
    slot->animationDelay = 0;
    slot->SwitchState(E_ContainerState::Occupied);
  }
};

// A new object for each switch starts with fresh flags, while coroutines of an earlier stay keep
// the old object and its lowered flag. A value outside the enum gives Vacant.
std::shared_ptr<ContainerState_Pavlune> MakeState(E_ContainerState state) {
  switch (state) {
    case E_ContainerState::Vacant: return std::make_shared<Vacant>();
    case E_ContainerState::Occupied: return std::make_shared<Occupied>();
    case E_ContainerState::GetItem: return std::make_shared<GetItem>();
    case E_ContainerState::Match: return std::make_shared<MatchState>();
    case E_ContainerState::GetItemFromNext: return std::make_shared<GetItemFromNext>();
    case E_ContainerState::GetItemFromPrevious: return std::make_shared<GetItemFromPrevious>();
  }
  return std::make_shared<Vacant>();
}

}  // namespace

ZEMBREL_COMPONENT(ContainerStateMachine_Pavlune);

void ContainerStateMachine_Pavlune::Init(Ref<ItemSingleContainer_Pavlune> container) {
  _container = container;
  SwitchState(E_ContainerState::Vacant);
}

// Switching to the state already held restarts it. The new state is installed before Enter runs,
// because Enter may switch again, as GetItem does when the slot is empty; installing it afterwards
// would overwrite that later state.
void ContainerStateMachine_Pavlune::SwitchState(E_ContainerState target) {
  if (_currentState) {
    _currentState->Exit();
    _currentState->current = false;
  }
  auto next = MakeState(target);
  next->Init(_container);
  next->state = target;
  _currentState = next;
  next->Enter();
}

void ContainerStateMachine_Pavlune::StateUpdate() {
  // The local copy keeps the state object alive when its own update switches the machine to
  // another state.
  if (const auto state = _currentState) state->LogicUpdate();
}

E_ContainerState ContainerStateMachine_Pavlune::GetCurrentState() const {
  return _currentState ? _currentState->state : E_ContainerState::Vacant;
}

// Lowers the flag for coroutines that still hold the state, so they stop at their next check. Exit
// is not called here.
void ContainerStateMachine_Pavlune::OnDestroy() {
  if (_currentState) _currentState->current = false;
  _currentState.reset();
}

}  // namespace zembrel::pavlune
