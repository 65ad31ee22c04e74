/*
 * Runs the scene: it hooks the component callbacks into the scheduler's phases, finds objects,
 * passes on pause, focus and quit, and tears everything down. A component that needs frames goes
 * from `starting` to `updating` before the next hook runs, and `Cleanup` drops it once it has
 * stopped or needs no frames. Objects to be destroyed wait in `doomed`, and their memory in
 * `graveyard`, until `Cleanup` empties both.
 */
#include "engine/scene/world.h"

namespace zembrel {

World::World(const Clock& clock) : scheduler(clock), root(Mortal::Make<Object>()), prototypes(Mortal::Make<Object>()) {
  Classes().RequireNoClash();
  running = this;
  root->activeInHierarchy = true;
  root->SetSizeDelta(Vec2(0));
  prototypes->SetSizeDelta(Vec2(0));
  steps.Add(scheduler.On(Phase::FixedStep, [this] { RunHook(&Component::hasFixedStep, &Component::OnFixedStep); }));
  steps.Add(scheduler.On(Phase::Update, [this] { RunHook(&Component::hasUpdate, &Component::OnUpdate); }));
  steps.Add(scheduler.On(Phase::LateUpdate, [this] { RunHook(&Component::hasLateUpdate, &Component::OnLateUpdate); }));
  steps.Add(scheduler.On(Phase::Cleanup, [this] { Cleanup(); }));
}

World::~World() {
  // Hooks and unwinding tasks may make new objects.
  while (root->ChildCount() > 0 || prototypes->ChildCount() > 0 || !doomed.empty() || LiveTaskCount() > 0) {
    root->DestroyChildren();
    prototypes->DestroyChildren();
    Cleanup();
    detail::PromiseBase::DestroyAll();
  }
  starting.clear();
  Cleanup();
  shared.reset();
  // Cleared last, so that `World::Current` still answers while objects, tasks and shared instances
  // go.
  running = nullptr;
}

World& World::Current() {
  if (!running) throw InvalidOperation("No world is running");
  return *running;
}

void World::SetPaused(bool value) {
  if (std::exchange(paused, value) == value) return;
  Broadcast([value](Component& component) { component.OnPause(value); });
  pauseChanged.Emit(value);
}

void World::SetFocused(bool value) {
  if (std::exchange(focused, value) == value) return;
  Broadcast([value](Component& component) { component.OnFocus(value); });
  focusChanged.Emit(value);
}

void World::Quit() {
  Broadcast([](Component& component) { component.OnQuit(); });
  quitting.Emit();
}

Ref<Object> World::FindByName(std::string_view name) const {
  // The parent test leaves out the root, which has none.
  return root->Search(Inactive::Skip, [&](const Object& object) { return object.parent && object.name == name; });
}

Ref<Object> World::FindByTag(std::string_view tag) const {
  return root->Search(Inactive::Skip, [&](const Object& object) { return object.parent && object.tag == tag; });
}

int World::ObjectCount() const {
  std::vector<Object*> objects;
  root->Collect(objects);
  return static_cast<int>(objects.size()) - 1;
}

void World::List(Component& component) {
  // `listed` keeps a component from being queued twice.
  if (component.NeedsFrames() && !std::exchange(component.listed, true)) {
    starting.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
  }
}

void World::StartNewComponents() {
  while (!starting.empty()) {
    // The batch is moved out first, because `OnFirstFrame` may list more components; the outer
    // loop picks those up.
    for (const auto& component : std::exchange(starting, {})) {
      // One that stopped while it waited is unlisted, so that it can be listed again.
      component->listed = component->running;
      if (!component->running) continue;
      updating.push_back(component);
      if (!std::exchange(component->started, true)) RunGuarded([&] { component->OnFirstFrame(); });
    }
  }
}

void World::RunHook(bool Component::* wanted, void (Component::*hook)()) {
  StartNewComponents();
  // Components listed by a hook go to `starting`, so this list does not grow under the loop.
  for (const auto& component : updating) {
    if (component->running && (*component).*wanted) RunGuarded([&] { ((*component).*hook)(); });
  }
}

void World::Broadcast(const std::function<void(Component&)>& call) {
  for (const Ref<Component>& component : root->GetAllInChildren<Component>()) {
    if (component && component->running) RunGuarded([&] { call(*component); });
  }
}

void World::Cleanup() {
  while (!doomed.empty()) {
    for (const auto& object : std::exchange(doomed, {})) {
      graveyard.push_back(object);
      object->DestroyNow();
    }
  }
  std::erase_if(updating, [](const auto& component) {
    component->listed = component->running && component->NeedsFrames();
    return !component->listed;
  });
  // Swapped out before it is freed, so a destructor that reaches this world finds the graveyard
  // already empty.
  std::exchange(graveyard, {});
}

}  // namespace zembrel
