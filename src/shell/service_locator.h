#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/async/ref.h"
#include "engine/core/shared.h"

namespace zembrel::shell {

// The game's services by type, for the run: `Shared<ServiceLocator>()`, filled by the first step of start-up. Keys are
// exact: what is registered under an interface is found only by that interface. A mini-game's services live in the
// game's own locator, not here.
class ServiceLocator {
 public:
  // The registry keeps a plain object alive, and only points to a component. Either replaces an earlier entry.
  template <class T>
  void AddService(std::shared_ptr<T> service) {
    Add(typeid(T), [service]() -> void* { return service.get(); });
  }
  template <class T>
  void AddService(Ref<T> service) {
    Add(typeid(T), [service]() -> void* { return service.Get(); });
  }

  // Null, silently, when there is none: for optional services.
  template <class T>
  T* GetService() const {
    return static_cast<T*>(Find(typeid(T)));
  }

  void Dispose() { serviceReferences.clear(); }

  [[noreturn]] static void ThrowMissing(std::type_index type);

 private:
  using Entry = std::function<void*()>;

  void Add(std::type_index type, Entry entry);
  void* Find(std::type_index type) const;

  std::unordered_map<std::type_index, Entry> serviceReferences;
};

// The registered T, for callers that cannot go on without it: throws InvalidOperation when there is none.
template <class T>
T& GetService() {
  T* service = Shared<ServiceLocator>().GetService<T>();
  if (!service) ServiceLocator::ThrowMissing(typeid(T));
  return *service;
}

}  // namespace zembrel::shell
