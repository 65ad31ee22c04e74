#pragma once

#include <vector>

#include "engine/canvas/pointer.h"
#include "engine/core/errors.h"
#include "engine/scene/component.h"

// How a pointer event reaches one object: every running component of it that implements the handler hears it, in the
// order of the object's components. A handler that fails is reported and stops none of the others.
namespace zembrel {

template <class Handler>
std::vector<Ref<Component>> PointerHandlers(const Ref<Object>& object) {
  std::vector<Ref<Component>> handlers;
  if (!object) return handlers;
  for (const auto& component : object->ComponentSpan()) {
    if (component->IsRunning() && dynamic_cast<Handler*>(component.get())) handlers.emplace_back(component.get());
  }
  return handlers;
}

// Calls the object's handlers of that kind, and answers whether one of them said yes. A handler that an earlier one
// switched off or destroyed is skipped.
template <class Handler, class Call>
bool AskPointerHandlers(const Ref<Object>& object, const Call& call) {
  bool yes = false;
  for (const Ref<Component>& component : PointerHandlers<Handler>(object)) {
    if (component && component->IsRunning()) RunGuarded([&] { yes |= call(*component.As<Handler>()); });
  }
  return yes;
}

// Answers whether the object had a handler of that kind to hear the event.
template <class Handler>
bool SendPointerEvent(const Ref<Object>& object, void (Handler::*hook)(const PointerEvent&),
                      const PointerEvent& event) {
  return AskPointerHandlers<Handler>(object, [&](Handler& handler) {
    (handler.*hook)(event);
    return true;
  });
}

}  // namespace zembrel
