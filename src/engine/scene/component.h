#pragma once

#include <optional>
#include <string_view>

#include "engine/async/ref.h"
#include "engine/async/task.h"
#include "engine/scene/fields.h"
#include "engine/scene/object.h"

namespace zembrel {

// A piece of behaviour on an object. A hook that fails is reported and stops nothing else.
//
// When a tree first becomes active, all its components get `OnCreate` (children before parents, with their fields
// already set), then all get `OnEnable`. `OnFirstFrame` follows before their first update.
class Component : public Mortal {
 public:
  // Throws `ObjectDestroyed` once this component has been destroyed.
  Object& GetObject() const;
  // Another component of the same object; empty if there is none.
  template <class T>
  Ref<T> Get() const {
    return GetObject().Get<T>();
  }

  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool value);
  // Between `OnEnable` and `OnDisable`: enabled, on an object that is active in the hierarchy.
  bool IsRunning() const { return running; }
  // Whether `OnCreate` has begun.
  bool IsCreated() const { return created; }
  // Cancelled at the next `OnDisable`, and already cancelled while not running. A task goes on when its object is
  // switched off; one that passes this token to its waits stops with it.
  CancellationToken RunningToken();

  // Calls a method declared with `Fields::Method`; false if there is none of that name.
  bool Invoke(std::string_view method);
  // Removes this component from its object now.
  void Destroy();

  const TypeInfo& Type() const { return *type; }

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  virtual void OnDisable() {}
  // Only after `OnCreate`. The whole tree can still be used.
  virtual void OnDestroy() {}

  // These reach running components.
  virtual void OnPause(bool paused) {}
  virtual void OnFocus(bool focused) {}
  virtual void OnQuit() {}

  // These come at once, also while inactive and before `OnCreate`. They should only take note.
  virtual void OnRectChanged() {}      // the object's size or pivot
  virtual void OnChildrenChanged() {}  // a child was added, removed, moved, or switched on or off
  virtual void OnChildResized() {}     // a child's size or pivot
  virtual void OnParentChanged() {}

 private:
  friend class Object;
  friend class World;

  // Private, so that no override calls them: each tells the world not to call this component again.
  virtual void OnUpdate() { hasUpdate = false; }
  virtual void OnLateUpdate() { hasLateUpdate = false; }
  virtual void OnFixedStep() { hasFixedStep = false; }

  bool NeedsFrames() const { return !started || hasUpdate || hasLateUpdate || hasFixedStep; }
  bool ShouldRun() const { return created && enabled && !retired && owner->IsActiveInHierarchy(); }
  void Create();
  // Enables or disables to match the object.
  void Refresh();
  void Retire();

  Object* owner = nullptr;
  const TypeInfo* type = nullptr;
  Object::ComponentMaker make = nullptr;
  std::optional<CancellationSource> runningSource;
  bool enabled = true;
  bool created = false;
  bool running = false;
  bool retired = false;
  bool started = false;
  bool listed = false;
  bool hasUpdate = true;
  bool hasLateUpdate = true;
  bool hasFixedStep = true;
};

template <class T>
Ref<T> Object::Add() {
  Component& added = Attach(TypeOf<T>(), [] { return std::shared_ptr<void>(std::shared_ptr<Component>(Make<T>())); });
  const Ref<T> result = static_cast<T*>(&added);
  Wake(added);
  return result;
}

// Copies the component's whole object (see `Object::Clone`) and answers the same component of the copy.
template <class T>
Ref<T> Instantiate(const Ref<T>& original, Ref<Object> parent = {}) {
  if constexpr (std::is_same_v<T, Object>) {
    return original->Clone(parent);
  } else {
    return original->GetObject().Clone(parent)->template Get<T>();
  }
}

}  // namespace zembrel

// Lets templates use the component by its class name. Write it once, in the class's .cpp file, inside its namespace.
#define ZEMBREL_COMPONENT(Type) ZEMBREL_CLASS(::zembrel::Component, Type)
// The same under the name that templates already carry, where the class's own name has changed.
#define ZEMBREL_COMPONENT_AS(Type, templateName)         \
  [[maybe_unused]] static const bool kRegistered##Type = \
      ::zembrel::detail::Register<::zembrel::Component, Type>(templateName, kNameScope, __FILE__)
