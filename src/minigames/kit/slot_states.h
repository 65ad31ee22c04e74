#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/async/task.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/scene/component.h"

namespace zembrel::minigames {

// The six states of one slot of a seven-slot bar.
enum class E_ContainerState {
  Vacant = 0,
  Occupied = 1,
  GetItem = 2,
  Match = 3,
  GetItemFromNext = 4,
  GetItemFromPrevious = 5
};
// How an item reaches its slot: from the pile, or from a neighbouring slot.
enum class E_ItemAnimationType { FLY = 0, JUMP = 1 };

std::string_view StateName(E_ContainerState state);

// What the games' bars share, as numbers: how far a plate dips when an item hops onto it, and how long a landed item
// rests before it counts as there.
struct SlotTimings {
  float pullDip = 0.1f;
  float shiftDip = 0.125f;
  float dipSeconds = 0.03f;
  int restAfterLandingMs = 200;
  // How long a slot whose item its left neighbour has taken stays empty before it may take one in turn.
  int pulledSettleMs = 50;
};

// The machine of one slot: its arrival, its test for three equals, its clearing and the hops between neighbours.
// Switches nest: a state may switch this or another slot before it returns, and a state that has been switched away
// from acts no more when its waits end.
//
// `Slot` is the game's slot component. Besides its neighbours (`previousContainer`, `nextContainer`, `Ref<Slot>`),
// `itemShadow`, `animationDelay` and `matchOrder`, it provides the moves (`Item`, `SetItem`, `ReleaseItem`,
// `GetItemKey`, `GetContainerState`, `SwitchState`, `GetMatchPositions`, `SetMatchP1`, `SetMatchP2`,
// `DefaultMatchPoints`, `PutItemIntoContainer`, `PlayHighlightAnimation`, `PlayHit`, `BounceDeeply`, `PlatformGoDown`,
// `Match`, `StopArrival`) and the game's rules:
//   `static SlotTimings Timings()`;
//   `bool ClearsAlone(key)`: an item that clears on its own once it rests, with a slot to its right;
//   `bool MatchesAtRest(key)` and `bool MatchesOnArrival(key)`: whether three of it clear;
//   `void OnArrival(item)`: the item leaves the pile for the bar; `void OnClearing(item)`: its three clear.
template <class Slot>
class SlotMachine {
 public:
  // Starts `Vacant`.
  void Init(Ref<Slot> slot) {
    _slot = slot;
    SwitchState(E_ContainerState::Vacant);
  }
  void SwitchState(E_ContainerState target) {
    if (const std::shared_ptr<State> old = _current) {
      old->current = false;
      old->Exit();
    }
    const std::shared_ptr<State> next = Make(target);
    next->slot = _slot;
    next->state = target;
    _current = next;
    next->Enter(next);
  }
  void Update() {
    if (const std::shared_ptr<State> state = _current) state->LogicUpdate();
  }
  E_ContainerState Current() const { return _current ? _current->state : E_ContainerState::Vacant; }
  // An empty slot takes its right neighbour's item now, settled or not, whatever the neighbour is doing with it; in
  // any other state nothing happens. Play never asks for it.
  void Refresh() {
    if (const std::shared_ptr<State> state = _current) state->Refresh();
  }
  // The slot is going: the running state's waits end without acting.
  void Stop() {
    if (_current) _current->current = false;
    _current.reset();
  }

 private:
  using SlotRef = Ref<Slot>;

  static bool IsOccupied(const SlotRef& slot) {
    return slot && slot->GetContainerState() == E_ContainerState::Occupied;
  }

  // One state; a new one is made at every switch, and its tasks hold it.
  struct State {
    virtual ~State() = default;
    virtual void Enter(std::shared_ptr<State> self) {}
    virtual void Exit() {}
    virtual void LogicUpdate() {}
    virtual void Refresh() {}

    SlotRef slot;
    E_ContainerState state = E_ContainerState::Vacant;
    // False once the machine has switched away from this state.
    bool current = true;
  };

  // Empty; it takes the right neighbour's item once it has settled.
  struct Vacant final : State {
    void Enter(std::shared_ptr<State> self) override {
      if (this->slot->itemShadow) this->slot->itemShadow->SetActive(false);
      this->slot->ReleaseItem();
      Settle(std::move(self), this->slot, std::exchange(this->slot->animationDelay, 0)).Forget();
    }
    void LogicUpdate() override {
      const SlotRef next = this->slot->nextContainer;
      if (settled && this->current && next && next->Item() && IsOccupied(next)) {
        this->slot->SwitchState(E_ContainerState::GetItemFromNext);
      }
    }
    void Refresh() override {
      const SlotRef next = this->slot->nextContainer;
      if (next && next->Item()) this->slot->SwitchState(E_ContainerState::GetItemFromNext);
    }
    static Task<> Settle(std::shared_ptr<State> self, SlotRef slot, int delayMs) {
      if (delayMs != 0) {
        co_await DelayMs(delayMs, slot->DestroyToken());
      } else {
        co_await NextFrame(slot->DestroyToken());
      }
      static_cast<Vacant&>(*self).settled = true;
    }
    bool settled = false;
  };

  // Holds an item at rest: three equals in a row from here clear.
  struct Occupied final : State {
    void Enter(std::shared_ptr<State>) override {
      if (this->slot->itemShadow) this->slot->itemShadow->SetActive(true);
    }
    void LogicUpdate() override {
      const SlotRef slot = this->slot;
      if (!slot->Item()) {
        slot->SwitchState(E_ContainerState::Vacant);
        return;
      }
      const std::string key = slot->GetItemKey();
      if (slot->ClearsAlone(key)) {
        if (slot->nextContainer) {
          slot->SwitchState(E_ContainerState::Match);
          return;
        }
        if (!reported) {
          reported = true;
          LogError("{}: \"{}\" rests in the last slot, where it cannot clear alone; it stays", slot->GetObject().Path(),
                   key);
        }
      }
      const SlotRef next = slot->nextContainer;
      const SlotRef after = next ? next->nextContainer : nullptr;
      if (!next || !after || !next->Item() || !after->Item() || !slot->MatchesAtRest(key)) return;
      if (next->GetItemKey() != key || after->GetItemKey() != key || !IsOccupied(next) || !IsOccupied(after)) return;
      const auto centre = next->GetMatchPositions().second;
      slot->SetMatchP2(centre);
      after->SetMatchP2(centre);
      slot->matchOrder = 0;
      next->matchOrder = 1;
      after->matchOrder = 2;
      slot->SwitchState(E_ContainerState::Match);
      next->SwitchState(E_ContainerState::Match);
      after->SwitchState(E_ContainerState::Match);
    }
    bool reported = false;
  };

  // An item flies in from the pile; it completes a three with the two to its left, or comes to rest.
  struct GetItem final : State {
    void Enter(std::shared_ptr<State> self) override {
      const auto item = this->slot->Item();
      if (!item) {
        this->slot->SwitchState(E_ContainerState::Vacant);
        return;
      }
      this->slot->OnArrival(item);
      Arrive(std::move(self), this->slot).Forget();
    }
    void Exit() override { this->slot->StopArrival(); }

    static Task<> Arrive(std::shared_ptr<State> self, SlotRef slot) {
      const auto item = slot->Item();
      co_await slot->PutItemIntoContainer(E_ItemAnimationType::FLY);
      // An undo during the flight has taken the item back: the arrival is called off.
      if (!self->current || !slot || !item || slot->Item() != item) co_return;
      slot->PlayHighlightAnimation().Forget();
      slot->PlayHit();
      if (CompletesThree(*slot)) {
        Clear(slot);
        co_return;
      }
      item->PlayFlyIntoContainerBounceAnimation();
      slot->BounceDeeply();
      co_await DelayMs(Slot::Timings().restAfterLandingMs, slot->DestroyToken());
      if (self->current && slot) slot->SwitchState(E_ContainerState::Occupied);
    }
    static bool CompletesThree(const Slot& slot) {
      const std::string key = slot.GetItemKey();
      if (key.empty() || !slot.MatchesOnArrival(key)) return false;
      const SlotRef left = slot.previousContainer;
      const SlotRef leftLeft = left ? left->previousContainer : nullptr;
      return IsOccupied(left) && IsOccupied(leftLeft) && left->GetItemKey() == key && leftLeft->GetItemKey() == key;
    }
    // The three close in on the middle one, the outer two from a step beyond their own points.
    static void Clear(const SlotRef& slot) {
      const SlotRef left = slot->previousContainer;
      const SlotRef leftLeft = left->previousContainer;
      const auto [p1, p2] = slot->DefaultMatchPoints();
      slot->SetMatchP2(p2);
      slot->SetMatchP1(p1 + Vec3(1, 0, 0));
      const auto [farP1, farP2] = leftLeft->DefaultMatchPoints();
      leftLeft->SetMatchP2(farP2);
      leftLeft->SetMatchP1(farP1 - Vec3(1, 0, 0));
      slot->matchOrder = 2;
      left->matchOrder = 1;
      leftLeft->matchOrder = 0;
      slot->SwitchState(E_ContainerState::Match);
      left->SwitchState(E_ContainerState::Match);
      leftLeft->SwitchState(E_ContainerState::Match);
    }
  };

  // Part of a three that clears; the slot is empty when its part is done.
  struct MatchState final : State {
    void Enter(std::shared_ptr<State> self) override {
      if (const auto item = this->slot->Item()) this->slot->OnClearing(item);
      Clear(std::move(self), this->slot).Forget();
    }
    void Exit() override {
      this->slot->matchOrder = 0;
      this->slot->animationDelay = 0;
    }
    static Task<> Clear(std::shared_ptr<State> self, SlotRef slot) {
      co_await slot->Match();
      if (self->current && slot) slot->SwitchState(E_ContainerState::Vacant);
    }
  };

  // Takes a neighbour's item, which hops over: the right one's at once as the bar closes up, the left one's after the
  // delay that the shift gave this slot as the bar makes room for an insert. The two differ in that delay and in how
  // deep the plate dips.
  template <E_ContainerState kFrom>
  struct TakeFromNeighbour final : State {
    static constexpr bool kFromNext = kFrom == E_ContainerState::GetItemFromNext;

    void Enter(std::shared_ptr<State> self) override {
      const SlotRef from = kFromNext ? this->slot->nextContainer : this->slot->previousContainer;
      if (!from || !from->Item()) {
        this->slot->SwitchState(E_ContainerState::Vacant);
        return;
      }
      Hop(std::move(self), this->slot).Forget();
    }
    void Exit() override {
      if constexpr (!kFromNext) this->slot->animationDelay = 0;
    }
    // The neighbour's item becomes this slot's, and the neighbour is left empty.
    static void TakeItem(const SlotRef& slot) {
      const SlotRef from = kFromNext ? slot->nextContainer : slot->previousContainer;
      if (!from || !from->Item()) return;
      if constexpr (kFromNext) from->animationDelay = Slot::Timings().pulledSettleMs;
      slot->SetItem(from->Item());
      from->SwitchState(E_ContainerState::Vacant);
    }
    static Task<> Hop(std::shared_ptr<State> self, SlotRef slot) {
      TakeItem(slot);
      if constexpr (!kFromNext) {
        co_await DelayMs(slot->animationDelay, slot->DestroyToken());
        if (!self->current || !slot) co_return;
      }
      const auto item = slot->Item();
      if (item) {
        co_await slot->PutItemIntoContainer(E_ItemAnimationType::JUMP);
        if (!self->current || !slot) co_return;
        slot->PlayHighlightAnimation().Forget();
        slot->PlayHit();
      }
      const SlotTimings timings = Slot::Timings();
      const float dip = kFromNext ? timings.pullDip : timings.shiftDip;
      if (item && slot->Item() == item) item->PlayGoDownAnimation(dip, timings.dipSeconds, timings.dipSeconds).Forget();
      co_await slot->PlatformGoDown(dip, timings.dipSeconds, timings.dipSeconds);
      if (!self->current || !slot) co_return;
      if constexpr (!kFromNext) slot->animationDelay = 0;
      slot->SwitchState(E_ContainerState::Occupied);
    }
  };

  static std::shared_ptr<State> Make(E_ContainerState state) {
    switch (state) {
      case E_ContainerState::Vacant: return std::make_shared<Vacant>();
      case E_ContainerState::Occupied: return std::make_shared<Occupied>();
      case E_ContainerState::GetItem: return std::make_shared<GetItem>();
      case E_ContainerState::Match: return std::make_shared<MatchState>();
      case E_ContainerState::GetItemFromNext:
        return std::make_shared<TakeFromNeighbour<E_ContainerState::GetItemFromNext>>();
      case E_ContainerState::GetItemFromPrevious:
        return std::make_shared<TakeFromNeighbour<E_ContainerState::GetItemFromPrevious>>();
    }
    return std::make_shared<Vacant>();
  }

  SlotRef _slot;
  std::shared_ptr<State> _current;
};

}  // namespace zembrel::minigames
