#include "engine/scene/component.h"

#include "engine/scene/world.h"

namespace zembrel {

Object& Component::GetObject() const {
  if (IsDestroyed()) throw ObjectDestroyed();
  if (!owner) throw InvalidOperation("A component has no object while it is being constructed; use OnCreate");
  return *owner;
}

void Component::SetEnabled(bool value) {
  if (IsDestroyed() || std::exchange(enabled, value) == value || !owner) return;
  World::Touch();
  Refresh();
}

CancellationToken Component::RunningToken() {
  if (!runningSource) runningSource.emplace();
  const CancellationToken token = runningSource->Token();
  // `OnCreate` comes just before the first `OnEnable`, and may start routines too.
  const bool aboutToRun = created && enabled && !retired && owner->IsActiveInHierarchy();
  if (!running && !aboutToRun) std::exchange(runningSource, std::nullopt)->Cancel();
  return token;
}

bool Component::Invoke(std::string_view method) {
  const MethodInfo* found = type->FindMethod(method);
  if (found) found->call(dynamic_cast<void*>(this));
  return found != nullptr;
}

void Component::Destroy() {
  if (retired) return;
  Retire();
  if (IsDestroyed()) return;
  MarkDestroyed();
  owner->Detach(*this);
  EndWaits();
}

void Component::Create() {
  if (created || retired || !owner->IsActiveInHierarchy()) return;
  created = true;
  RunGuarded([this] { OnCreate(); });
}

void Component::Refresh() {
  const bool run = created && enabled && !retired && owner->IsActiveInHierarchy();
  if (std::exchange(running, run) == run) return;
  if (run) {
    World::Current().List(*this);
    RunGuarded([this] { OnEnable(); });
  } else {
    if (runningSource) std::exchange(runningSource, std::nullopt)->Cancel();
    RunGuarded([this] { OnDisable(); });
  }
}

void Component::Retire() {
  if (std::exchange(retired, true)) return;
  Refresh();
  if (created) RunGuarded([this] { OnDestroy(); });
}

}  // namespace zembrel
