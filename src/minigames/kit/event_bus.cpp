#include "minigames/kit/event_bus.h"

#include <algorithm>

#include "engine/core/shared.h"

namespace zembrel::minigames {

Subscription EventBroker::Subscribe(std::type_index type, std::function<void(const void*)> handler) {
  std::shared_ptr<CallbackList>& stream = streams[type];
  if (!stream) stream = std::make_shared<CallbackList>();
  return stream->Add(std::move(handler));
}

void EventBroker::Publish(std::type_index type, const void* event) {
  const auto found = streams.find(type);
  if (found == streams.end()) return;
  const std::shared_ptr<CallbackList> stream = found->second;  // a handler may add the first of another type
  stream->Call(event);
}

EventBus::EventBus() : broker(Shared<EventBroker>()) {}

void EventBus::Add(std::type_index type, HandlerKey key, std::function<void(const void*)> handler) {
  actions.push_back({type, key, broker.Subscribe(type, std::move(handler))});
}

void EventBus::Drop(std::type_index type, HandlerKey key) {
  // Last to first, as they were made, so that a handler that removes itself leaves the others in place.
  for (auto action = actions.size(); action-- > 0;) {
    if (actions[action].type != type || !(actions[action].key == key)) continue;
    const Subscription ended = std::move(actions[action].subscription);
    actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(action));
  }
}

void EventBus::Send(std::type_index type, const void* event) { broker.Publish(type, event); }

void EventBus::Clear() { std::exchange(actions, {}); }

}  // namespace zembrel::minigames
