#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/async/observable.h"
#include "engine/async/scheduler.h"
#include "engine/core/shared.h"
#include "engine/scene/component.h"

namespace zembrel {

// One run of the game: the scene, the frame loop and everything `Shared`. One exists at a time, and a new one starts
// from nothing. When it ends, it destroys the objects, then the tasks that still wait, then the shared instances.
class World {
 public:
  explicit World(const Clock& clock);
  ~World();
  World(const World&) = delete;

  static World& Current();

  // Runs one frame at the clock's present time (see `Phase`).
  void Tick() { scheduler.RunFrame(); }

  // The host reports these. Running components hear them first, then subscribers.
  void SetPaused(bool value);
  void SetFocused(bool value);
  void Quit();
  bool IsPaused() const { return paused; }
  Observable<bool> OnPause() const { return pauseChanged; }
  Observable<bool> OnFocus() const { return focusChanged; }
  Observable<> OnQuit() const { return quitting; }

  // The scene's roots are its children. It is not their `Parent()`.
  Object& Root() const { return *root; }
  // The first active object of that name or tag, or the first component on one; empty if there is none.
  Ref<Object> FindByName(std::string_view name) const;
  Ref<Object> FindByTag(std::string_view tag) const;
  template <class T>
  Ref<T> FindComponent(Inactive inactive = Inactive::Skip) const {
    return root->GetInChildren<T>(inactive);
  }
  // For leak checks.
  int ObjectCount() const;

  // Of the running world, which keeps its own: they start at 0 with each world and are 0 while none runs.
  // Changes whenever anything that is drawn may have: a pose, a rectangle, the tree, or a `Touch`.
  static std::uint64_t Revision() { return running ? running->revision : 0; }
  // Something that is drawn may have changed, anywhere. Nothing is drawn while no world runs.
  static void Touch() {
    if (running) running->unplaced = ++running->revision;
  }
  // The last `Revision` at which something changed that no change stamp places (see `Object::KeepChangeStamp`).
  static std::uint64_t UnplacedRevision() { return running ? running->unplaced : 0; }

 private:
  friend class Component;
  friend class Object;
  friend class TemplateBuilder;

  // Raises the revision for a change that change stamps place, and gives it.
  static std::uint64_t Place() { return running ? ++running->revision : 0; }

  void List(Component& component);
  void StartNewComponents();
  void RunHook(bool Component::* wanted, void (Component::*hook)());
  void Broadcast(const std::function<void(Component&)>& call);
  void Cleanup();

  // The one that `Current` gives, kept here so that the revision stays an inline read.
  static inline World* running = nullptr;

  std::uint64_t revision = 0;
  std::uint64_t unplaced = 0;

  std::optional<SharedScope> shared{std::in_place};
  Scheduler scheduler;
  std::shared_ptr<Object> root;
  std::shared_ptr<Object> prototypes;  // never active
  std::vector<std::shared_ptr<Component>> starting;
  std::vector<std::shared_ptr<Component>> updating;
  std::vector<std::shared_ptr<Object>> doomed;
  // Destroyed this frame. Their memory stays, because their own code may still be running.
  std::vector<std::shared_ptr<Mortal>> graveyard;
  Subject<bool> pauseChanged;
  Subject<bool> focusChanged;
  Subject<> quitting;
  Subscriptions steps;
  bool paused = false;
  bool focused = true;
};

}  // namespace zembrel
