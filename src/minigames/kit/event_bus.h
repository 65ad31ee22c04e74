#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/async/subscription.h"

namespace zembrel::minigames {

// Every bus of a run publishes on this one broker, so a bus reaches every subscriber of the same event type.
class EventBroker {
 public:
  Subscription Subscribe(std::type_index type, std::function<void(const void*)> handler);
  // Synchronously, in the order of subscription. A handler that throws is reported and the others still run.
  void Publish(std::type_index type, const void* event);

 private:
  std::unordered_map<std::type_index, std::shared_ptr<CallbackList>> streams;
};

// Identifies a handler, so that registering the same method of the same object again, and removing it, needs no
// handle: a key made afresh for that pair equals the earlier one.
struct HandlerKey {
  template <class C, class M>
  HandlerKey(const C* owner, M method) : owner(owner) {
    static_assert(sizeof(M) <= sizeof(methodBytes));
    std::memcpy(methodBytes, &method, sizeof(M));
  }
  // For a handler that is no method: the owner and a number of the owner's choosing.
  explicit HandlerKey(const void* owner, unsigned char slot = 0) : owner(owner) { methodBytes[0] = slot; }
  bool operator==(const HandlerKey&) const = default;

  const void* owner;
  unsigned char methodBytes[2 * sizeof(void*)] = {};
};

// A game's typed events. Handlers take the event by const reference and run inside `Publish`, in the order in which
// they were registered; a handler may register or remove handlers while it runs.
class IEventBus {
 public:
  virtual ~IEventBus() = default;

  // Registering the same handler twice makes two registrations; `Remove` ends both.
  template <class T, class C>
  void Register(C* owner, void (C::*method)(const T&)) {
    Add(typeid(T), HandlerKey(owner, method),
        [owner, method](const void* event) { (owner->*method)(*static_cast<const T*>(event)); });
  }
  template <class T>
  void Register(HandlerKey key, std::function<void(const T&)> handler) {
    Add(typeid(T), key, [handler = std::move(handler)](const void* event) { handler(*static_cast<const T*>(event)); });
  }
  template <class T, class C>
  void Remove(C* owner, void (C::*method)(const T&)) {
    Drop(typeid(T), HandlerKey(owner, method));
  }
  template <class T>
  void Remove(HandlerKey key) {
    Drop(typeid(T), key);
  }
  template <class T>
  void Publish(const T& event) {
    Send(typeid(T), &event);
  }

  // Ends every registration made through this bus.
  virtual void Clear() = 0;
  virtual int RegistrationCount() const = 0;

 protected:
  virtual void Add(std::type_index type, HandlerKey key, std::function<void(const void*)> handler) = 0;
  virtual void Drop(std::type_index type, HandlerKey key) = 0;
  virtual void Send(std::type_index type, const void* event) = 0;
};

// The bus on the run's broker.
class EventBus final : public IEventBus {
 public:
  EventBus();
  ~EventBus() override { Clear(); }

  void Clear() override;
  int RegistrationCount() const override { return static_cast<int>(actions.size()); }

 private:
  struct Action {
    std::type_index type;
    HandlerKey key;
    Subscription subscription;
  };

  void Add(std::type_index type, HandlerKey key, std::function<void(const void*)> handler) override;
  void Drop(std::type_index type, HandlerKey key) override;
  void Send(std::type_index type, const void* event) override;

  EventBroker& broker;
  std::vector<Action> actions;
};

}  // namespace zembrel::minigames
