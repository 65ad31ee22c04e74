/*
 * Turns a template's text into calls on components and runs them in the order written. `Load`
 * settles each target once, but the method is looked up by name again at each `Run`.
 */
#include "engine/scene/event.h"

#include <fmt/format.h>

namespace zembrel {
namespace {

Component* FindMethodOwner(const Object& object, std::string_view method) {
  // Where several components declare the method, the first one in the object's order takes the
  // call.
  for (const auto& component : object.ComponentSpan()) {
    if (component->Type().FindMethod(method)) return component.get();
  }
  return nullptr;
}

}  // namespace

void BoundCalls::Load(const FieldSource& source) {
  calls.clear();
  for (const std::string_view call : SplitWords(source.Text())) {
    // The last colon splits the call, so `A/B:Open` is method `Open` at path `A/B`. With a path,
    // no ancestors are searched.
    const auto colon = call.rfind(':');
    const bool hasPath = colon != std::string_view::npos;
    const std::string_view method = hasPath ? call.substr(colon + 1) : call;
    const Object* object = source.Resolve(hasPath ? call.substr(0, colon) : ".").front();
    Component* target = FindMethodOwner(*object, method);
    while (!target && !hasPath && (object = object->ParentPtr())) target = FindMethodOwner(*object, method);
    if (!target) throw InvalidArgument(fmt::format("no component declares the method of '{}'", call));
    calls.push_back({target, std::string(method)});
  }
}

void BoundCalls::CopyFrom(const BoundCalls& other, const Remap& remap) {
  calls = other.calls;
  for (Call& call : calls) call.target = static_cast<Component*>(remap(call.target.AsMortal()));
}

void BoundCalls::Run() const {
  for (const Call& call : calls) {
    // Each call is guarded by itself, so one that fails does not keep the rest from running.
    if (call.target) RunGuarded([&] { call.target->Invoke(call.method); });
  }
}

}  // namespace zembrel
