#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zembrel {

// Holds the one instance of each shared type for one run of the game. The `World` owns it; a new run starts with
// none, so nothing needs to be static. Main thread only.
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
  static void* Add(std::type_index type, std::shared_ptr<void> instance);
  [[noreturn]] static void ThrowMissing(std::type_index type);

 private:
  std::unordered_map<std::type_index, void*> byType;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> instances;  // released last to first
};

// This run's T, or null if there is none yet (or no longer: use this one in destructors).
template <class T>
T* FindShared() {
  return static_cast<T*>(SharedScope::Find(typeid(T)));
}

// Makes `instance` this run's T. For interfaces, and for types whose constructor takes arguments.
template <class T>
T& Provide(std::shared_ptr<T> instance) {
  return *static_cast<T*>(SharedScope::Add(typeid(T), std::move(instance)));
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
