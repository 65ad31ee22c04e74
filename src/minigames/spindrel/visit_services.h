#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "minigames/kit/service_locator.h"
#include "minigames/spindrel/scope.h"

namespace zembrel::spindrel {

// The game's own services by exact type, for one visit: the sound service that the start sets, the floor pools and
// the player's progress. Only a start makes one, with `Open`, on an object of the game's own that either road of
// starting builds; leaving empties it and destroys that object. No lookup makes one, so before the first start and
// after leaving there is none, and nothing is found or made.
class VisitServices : public Component {
 public:
  minigames::ServiceLocator& Locator() { return locator; }
  // A new one on an object of its own under `parent`, in the place of any earlier one; it is the visit's at once,
  // also while `parent` is inactive.
  static Ref<VisitServices> Open(Object& parent);
  // The visit's, or null between visits.
  static VisitServices* Existing();
  // Empties the locator and destroys the object that carries it.
  static void ClearInstance();

 private:
  minigames::ServiceLocator locator;
};

// The visit's service of exactly T; null, silently, when there is none or no visit.
template <class T>
T* Service() {
  VisitServices* services = VisitServices::Existing();
  return services ? services->Locator().FindService<T>() : nullptr;
}

// The visit's plain service of exactly T, made on first use; null outside a visit.
template <class T>
T* MadeService() {
  VisitServices* services = VisitServices::Existing();
  if (!services) return nullptr;
  if (T* found = services->Locator().FindService<T>()) return found;
  const auto made = std::make_shared<T>();
  services->Locator().AddService(made);
  return made.get();
}

}  // namespace zembrel::spindrel
