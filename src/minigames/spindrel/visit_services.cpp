#include "minigames/spindrel/visit_services.h"

#include "engine/core/shared.h"
#include "engine/scene/object.h"

namespace zembrel::spindrel {
namespace {

// The run's open visit, held by `Ref` so that it reads as none once its object has gone.
struct OpenVisit {
  Ref<VisitServices> services;
};

}  // namespace

ZEMBREL_COMPONENT(VisitServices);

Ref<VisitServices> VisitServices::Open(Object& parent) {
  ClearInstance();
  const Ref<VisitServices> services = Object::Create("VisitServices", parent)->Add<VisitServices>();
  Shared<OpenVisit>().services = services;
  return services;
}

VisitServices* VisitServices::Existing() {
  const OpenVisit* open = FindShared<OpenVisit>();
  return open ? open->services.Get() : nullptr;
}

void VisitServices::ClearInstance() {
  OpenVisit* open = FindShared<OpenVisit>();
  if (!open) return;
  if (const Ref<VisitServices> services = std::exchange(open->services, {})) {
    services->locator.Dispose();
    services->GetObject().Destroy();
  }
}

}  // namespace zembrel::spindrel
