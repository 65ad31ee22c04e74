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

  // Changes whenever anything that is drawn may have: a pose, a rectangle, the tree, or a `Touch`.
  static std::uint64_t Revision() { return revision; }
  // Something that is drawn may have changed, anywhere.
  static void Touch() {
    ++revision;
    unplaced = revision;
  }
  // The last `Revision` at which something changed that no change stamp places (see `Object::KeepChangeStamp`).
  static std::uint64_t UnplacedRevision() { return unplaced; }

 private:
  friend class Component;
  friend class Object;
  friend class TemplateBuilder;

  void List(Component& component);
  void StartNewComponents();
  void RunHook(bool Component::* wanted, void (Component::*hook)());
  void Broadcast(const std::function<void(Component&)>& call);
  void Cleanup();

  static inline std::uint64_t revision = 0;
  static inline std::uint64_t unplaced = 0;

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
