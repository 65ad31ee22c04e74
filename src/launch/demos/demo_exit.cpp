#include "launch/demos/demo_exit.h"

#include "launch/launch.h"

namespace zembrel::launch {
namespace {

void SetLayerBelow(Object& object, int layer) {
  object.SetLayer(layer);
  for (const auto& child : object.ChildSpan()) SetLayerBelow(*child, layer);
}

}  // namespace

ZEMBREL_COMPONENT(DemoExit);

void DemoExit::Describe(Fields<DemoExit>& f) { f.Method("Leave", &DemoExit::Leave); }

void DemoExit::OnCreate() { SetLayerBelow(GetObject(), kDemoButtonsLayer); }

void DemoExit::Leave() {
  Object* scene = &GetObject();
  while (scene->ParentPtr()) scene = scene->ParentPtr();
  scene->Destroy();
  LaunchGame();
}

}  // namespace zembrel::launch
