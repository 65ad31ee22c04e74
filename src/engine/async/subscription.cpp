/*
 * Attaches callbacks to lists and detaches them again, even in the middle of a call. The list owns
 * each slot, while a subscription refers to both weakly, so either side may go first. `Call` works
 * on a snapshot and relies on the `attached` flag to skip slots that were detached meanwhile.
 */
#include "engine/async/subscription.h"

#include "engine/core/errors.h"

namespace zembrel {
namespace {

int liveSlots = 0;

}  // namespace

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  // The old action lands in `previous` and runs on return, after the new one is in place.
  // Assigning a subscription to itself leaves it attached.
  const Subscription previous(std::exchange(detach, std::exchange(other.detach, nullptr)));
  return *this;
}

void Subscription::Dispose() {
  // Emptied before the action runs, so a second or nested call does nothing.
  if (const auto action = std::exchange(detach, nullptr)) RunGuarded(action);
}

struct CallbackList::Slot {
  explicit Slot(Callback callback) : callback(std::move(callback)) { ++liveSlots; }
  ~Slot() { --liveSlots; }

  Callback callback;
  bool attached = true;
};

Subscription CallbackList::Add(Callback callback) {
  if (closed) return {};
  slots.push_back(std::make_shared<Slot>(std::move(callback)));
  return Subscription([weakList = weak_from_this(), weakSlot = std::weak_ptr(slots.back())] {
    const auto slot = weakSlot.lock();
    if (!slot) return;
    slot->attached = false;
    if (const auto list = weakList.lock()) std::erase(list->slots, slot);
  });
}

void CallbackList::Call(const void* value) {
  // A callback may destroy the list, so nothing but the snapshot is touched from here on.
  for (const auto snapshot = slots; const auto& slot : snapshot) {
    if (slot->attached) RunGuarded([&] { slot->callback(value); });
  }
}

void CallbackList::Close() {
  // Set before the slots are dropped, so that nothing can be added while their callbacks are being
  // destroyed.
  closed = true;
  for (const auto dropped = std::exchange(slots, {}); const auto& slot : dropped) slot->attached = false;
}

int CallbackList::LiveCount() { return liveSlots; }

}  // namespace zembrel
