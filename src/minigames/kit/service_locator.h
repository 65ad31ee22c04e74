#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/async/ref.h"

namespace zembrel::minigames {

// A mini-game's own registry, for one game visit: one service under each exact type, emptied when the visit ends.
// Components are held by `Ref` and read as missing once destroyed; plain objects given as `shared_ptr` are owned here
// until `Dispose`. A game registers its services here only, never in the host's registry.
class ServiceLocator {
 public:
  ServiceLocator() = default;
  ServiceLocator(const ServiceLocator&) = delete;
  ServiceLocator& operator=(const ServiceLocator&) = delete;

  // Replaces an earlier service of T, and says so in the log.
  template <class T>
  void AddService(std::shared_ptr<T> service) {
    T* typed = service.get();
    Add(typeid(T), Entry{.owned = std::move(service), .typed = typed});
  }
  template <class T>
  void AddService(Ref<T> service) {
    Add(typeid(T), Entry{.component = service.template As<Mortal>(), .typed = service.Get(), .isComponent = true});
  }

  // The service of exactly T, or null with an error in the log.
  template <class T>
  T* GetService() const {
    return static_cast<T*>(Find(typeid(T), true));
  }
  // The same, but silent: for optional services.
  template <class T>
  T* FindService() const {
    return static_cast<T*>(Find(typeid(T), false));
  }

  // The plain service of exactly T, shared with its holder: it outlives `Dispose` for as long as the holder keeps it,
  // for a task that goes on after the game has let it go. Null, with an error in the log, when there is none.
  template <class T>
  std::shared_ptr<T> Hold() const {
    const std::shared_ptr<void> owned = Owned(typeid(T));
    return std::shared_ptr<T>(owned, static_cast<T*>(owned.get()));
  }

  // Forgets every service, releasing the owned ones.
  void Dispose();
  int Count() const { return static_cast<int>(services.size()); }

 private:
  struct Entry {
    std::shared_ptr<void> owned;
    Ref<Mortal> component;
    void* typed = nullptr;
    bool isComponent = false;
  };

  void Add(std::type_index type, Entry entry);
  void* Find(std::type_index type, bool required) const;
  std::shared_ptr<void> Owned(std::type_index type) const;

  std::unordered_map<std::type_index, Entry> services;
};

}  // namespace zembrel::minigames
