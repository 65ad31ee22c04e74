#pragma once

#include <memory>

#include "minigames/kit/scene_singleton.h"
#include "minigames/kit/service_locator.h"
#include "minigames/spindrel/scope.h"

namespace zembrel::spindrel {

// The game's own services by exact type, for one visit: the sound service that the start sets, the floor pools and
// the player's progress. The start puts one on an object of the game's own, which either road of starting builds;
// leaving empties it and destroys that object, and until the next start nothing is found or made.
class VisitServices : public minigames::SceneSingleton<VisitServices> {
 public:
  minigames::ServiceLocator& Locator() { return locator; }
  // A new one on an object of its own under `parent`, in the place of any earlier one.
  static void Open(Object& parent);
  // Empties the locator and destroys the object that carries it.
  static void ClearInstance();

 private:
  minigames::ServiceLocator locator;
};

// The visit's service of exactly T; null, silently, when there is none or no visit.
template <class T>
T* Service() {
  VisitServices* services = VisitServices::Instance();
  return services ? services->Locator().FindService<T>() : nullptr;
}

// The visit's plain service of exactly T, made on first use; null once the visit has been left.
template <class T>
T* MadeService() {
  VisitServices* services = VisitServices::Instance();
  if (!services) return nullptr;
  if (T* found = services->Locator().FindService<T>()) return found;
  const auto made = std::make_shared<T>();
  services->Locator().AddService(made);
  return made.get();
}

}  // namespace zembrel::spindrel
