#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zembrel {

// The run's registry: one instance of each type for one run of the game, found by exact type (what is provided under
// an interface is found only by that interface). The `World` owns it; a new run starts with none, so nothing needs to
// be static. Main thread only.
//
// Three ways in: `Shared<T>()` makes a default-constructible T on first use; `Provide` puts in an instance (an
// interface's implementation, a component, or a test's fake, replacing the run's earlier T); and the frame's
// `Singleton<T>::Its()` is `Shared<T>()` with the frame's life cycle. Three ways to look up: `Shared<T>()`,
// `Provided<T>()`, which never makes one and throws naming T when there is none, and `FindShared<T>()`, which is
// silent and may give null.
class SharedScope {
 public:
  // Marks the time in which `Shared` constructs an instance. What that constructor makes belongs to the run, and not to
  // whoever happened to ask first.
  struct Making {
    Making();
    ~Making();
    // How many such constructors are running.
    static int Depth();
  };

  SharedScope();
  ~SharedScope();
  SharedScope(const SharedScope&) = delete;
  SharedScope& operator=(const SharedScope&) = delete;

  static void* Find(std::type_index type);
  // Owns `instance` until the run ends, even once a later one has replaced it, so a reference taken earlier stays good.
  static void* Add(std::type_index type, std::shared_ptr<void> instance);
  // Owns nothing: `resolve(target.get())` gives the instance, or null once it has gone.
  static void Point(std::type_index type, std::shared_ptr<const void> target, void* (*resolve)(const void*));
  [[noreturn]] static void ThrowMissing(std::type_index type);

 private:
  struct Entry {
    void* instance = nullptr;
    std::shared_ptr<const void> target;
    void* (*resolve)(const void*) = nullptr;
  };

  static SharedScope& Running(std::type_index type);
  void Set(std::type_index type, Entry entry);

  std::unordered_map<std::type_index, Entry> byType;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> instances;  // released last to first
};

// This run's T, or null, silently, if there is none yet (or no longer: use this one in destructors).
template <class T>
T* FindShared() {
  return static_cast<T*>(SharedScope::Find(typeid(T)));
}

// Makes `instance` this run's T. For interfaces, for types whose constructor takes arguments, and for fakes.
template <class T>
T& Provide(std::shared_ptr<T> instance) {
  return *static_cast<T*>(SharedScope::Add(typeid(T), std::move(instance)));
}

// This run's T, for a caller that cannot go on without it. It is never made here: start-up or a test provides it.
template <class T>
T& Provided() {
  if (T* instance = FindShared<T>()) return *instance;
  SharedScope::ThrowMissing(typeid(T));
}

// This run's T, made on first use if it has a default constructor. Otherwise it must have been provided.
template <class T>
T& Shared() {
  if (T* instance = FindShared<T>()) return *instance;
  if constexpr (std::is_default_constructible_v<T>) {
    const SharedScope::Making making;
    return Provide(std::make_shared<T>());
  } else {
    SharedScope::ThrowMissing(typeid(T));
  }
}

}  // namespace zembrel
