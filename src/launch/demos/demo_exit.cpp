/*
 * Climbs from its own object to the root of the scene, destroys that root and then starts the
 * game.
 */
#include "launch/demos/demo_exit.h"

#include "engine/scene/layers.h"
#include "launch/launch.h"

namespace zembrel::launch {
ZEMBREL_COMPONENT(DemoExit);

void DemoExit::Describe(Fields<DemoExit>& f) { f.Method("Leave", &DemoExit::Leave); }

void DemoExit::OnCreate() { SetLayerDeep(GetObject(), kDemoButtonsLayer); }

void DemoExit::Leave() {
  Object* scene = &GetObject();
  while (scene->ParentPtr()) scene = scene->ParentPtr();
  // This component belongs to the destroyed tree, so the step after it uses no member.
  scene->Destroy();
  LaunchGame();
}

}  // namespace zembrel::launch
