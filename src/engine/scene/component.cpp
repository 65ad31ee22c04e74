/*
 * Moves a component through its life, from `Create` through any number of `Refresh` calls to
 * `Retire`. Each of these sets its flag before it calls a hook, so a hook that calls back in here
 * meets the new state and repeats no step. `Destroy` retires first and detaches after, while
 * `owner` is still there for the hooks.
 */
#include "engine/scene/component.h"

#include "engine/scene/world.h"

namespace zembrel {

Object& Component::GetObject() const {
  if (IsDestroyed()) throw ObjectDestroyed();
  if (!owner) throw InvalidOperation("A component has no object while it is being constructed; use OnCreate");
  return *owner;
}

void Component::SetEnabled(bool value) {
  // Without an owner the new value is still stored, for a later `Refresh` to act on.
  if (IsDestroyed() || std::exchange(enabled, value) == value || !owner) return;
  World::Touch();
  Refresh();
}

CancellationToken Component::RunningToken() {
  if (!runningSource) runningSource.emplace();
  const CancellationToken token = runningSource->Token();
  // `OnCreate` comes just before the first `OnEnable`, and may start routines too.
  if (!running && !ShouldRun()) std::exchange(runningSource, std::nullopt)->Cancel();
  return token;
}

bool Component::Invoke(std::string_view method) {
  const MethodInfo* found = type->FindMethod(method);
  // This cast gives the start of the most derived object, which can differ from `this`.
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
  const bool run = ShouldRun();
  const bool wasRunning = std::exchange(running, run);
  // Also if it never came to run: `OnCreate` may have started a routine.
  if (!run && runningSource) std::exchange(runningSource, std::nullopt)->Cancel();
  if (run == wasRunning) return;
  if (run) {
    World::Current().List(*this);
    RunGuarded([this] { OnEnable(); });
  } else {
    RunGuarded([this] { OnDisable(); });
  }
}

void Component::Retire() {
  if (std::exchange(retired, true)) return;
  // With `retired` set `ShouldRun` is false, so a running component gets `OnDisable` before
  // `OnDestroy`.
  Refresh();
  if (created) RunGuarded([this] { OnDestroy(); });
}

}  // namespace zembrel
