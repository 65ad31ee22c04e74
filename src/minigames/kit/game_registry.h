#pragma once

#include <memory>

#include "minigames/kit/scene_singleton.h"
#include "minigames/kit/service_locator.h"

namespace zembrel::minigames {

// A game's own registry for one visit: the scene's one `T` (see `SceneSingleton`), holding the visit's services by
// exact type. `ClearInstance` empties it and destroys the object that carries it, which ends the visit.
template <class T>
class GameRegistry : public SceneSingleton<T> {
 public:
  template <class S>
  void AddService(std::shared_ptr<S> service) {
    locator.AddService(std::move(service));
  }
  template <class S>
  void AddService(Ref<S> service) {
    locator.AddService(std::move(service));
  }
  // Null, with an error in the log naming the type, when nothing of exactly S is registered.
  template <class S>
  S* GetService() const {
    return locator.template GetService<S>();
  }
  // Null, silently: for optional services.
  template <class S>
  S* FindService() const {
    return locator.template FindService<S>();
  }
  // The plain service of exactly S, kept alive for as long as the caller holds it; null, logged, when there is none.
  template <class S>
  std::shared_ptr<S> HoldService() const {
    return locator.template Hold<S>();
  }
  int Count() const { return locator.Count(); }
  void Dispose() { locator.Dispose(); }

  static void ClearInstance() {
    if (T* instance = SceneSingleton<T>::Existing()) instance->Dispose();
    SceneSingleton<T>::ClearInstance();
  }

 private:
  ServiceLocator locator;
};

}  // namespace zembrel::minigames
