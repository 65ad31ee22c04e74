#include "minigames/spindrel/visit_services.h"

namespace zembrel::spindrel {

ZEMBREL_COMPONENT(VisitServices);

void VisitServices::Open(Object& parent) {
  ClearInstance();
  Object::Create("VisitServices", parent)->Add<VisitServices>();
}

void VisitServices::ClearInstance() {
  if (VisitServices* services = Existing()) services->locator.Dispose();
  SceneSingleton::ClearInstance();
}

}  // namespace zembrel::spindrel
