/*
 * Holds the start scene's switches, settles them against the launch options and passes them to the
 * frame. OnCreate has to run before ShareWithFrame, which copies the fields as they stand at that
 * moment. Its keeps the found component in shared state, so that later callers get the same one
 * without another search.
 */
#include "boot/scene_default.h"

#include "boot/utils/aot_const.h"
#include "boot/utils/aot_utils.h"
#include "boot/utils/scope.h"
#include "engine/assets/assets.h"
#include "engine/canvas/canvas_group.h"
#include "engine/core/shared.h"
#include "engine/host/launch_options.h"
#include "engine/scene/world.h"
#include "platform/database.h"
#include "services/roads/start_scene.h"
#include "ui/ui_stack.h"

namespace zembrel::boot {
namespace {

// Kept for the run.
struct KeptSceneDefault {
  Ref<SceneDefault> cached;
};

Ref<SceneDefault>& Cached() { return Shared<KeptSceneDefault>().cached; }

}  // namespace

ZEMBREL_COMPONENT(SceneDefault);

void SceneDefault::Describe(Fields<SceneDefault>& f) {
  f.Add(FIELD(useStreaming))
      .Add(FIELD(useUpdate))
      .Add(FIELD(donwloadUrl))
      .Add(FIELD(useDebug))
      .Add(FIELD(useBundleLog))
      .Add(FIELD(useAd))
      .Add(FIELD(useSelfOnly))
      .Add(FIELD(usePanelLoadingPref))
      .Add(FIELD(useTest))
      .Add(FIELD(frameThingsParent))
      .Add(FIELD(thingsNeedInit))
      .Add(FIELD(activeWhenLoadOver))
      .Add(FIELD(frameConf))
      .Add(FIELD(hotUpdateAssemblies))
      .Add(FIELD(metaAssemblies));
}

Ref<SceneDefault> SceneDefault::Its() {
  Ref<SceneDefault>& cached = Cached();
  // A search that finds nothing is not final: the cache stays empty and the next call looks again.
  if (!cached) cached = World::Current().FindComponent<SceneDefault>();
  return cached;
}

void SceneDefault::SetIts(Ref<SceneDefault> value) { Cached() = std::move(value); }

void SceneDefault::OnCreate() {
  const LaunchOptions& launch = Shared<LaunchOptions>();
  // The launch option can only switch debugging on; without it the scene's own setting stands.
  if (launch.dev) useDebug = true;
  // Updates come from the realtime service's content folder: the hosted one's when the game is pointed at one.
  if (!launch.server.empty()) donwloadUrl = platform::ContentUrlOf(launch.server);
  if (useSelfOnly) {
    if (const Ref<Object> manager = World::Current().FindByName("GameManager")) manager->SetActive(false);
    // Alone, the older build keeps its own screen stack: the current build's goes, and with it the canvas's group.
    if (const Ref<Object> canvas = World::Current().FindByName("Canvas")) {
      // The group goes only together with a stack; a canvas that has no stack keeps its group.
      if (const Ref<ui::UIStack> stack = canvas->Get<ui::UIStack>()) {
        stack->Destroy();
        if (const Ref<CanvasGroup> group = canvas->Get<CanvasGroup>()) group->Destroy();
      }
    }
  } else if (const Ref<Object> manager = FindSceneObject("GameManager")) {
    manager->SetActive(true);
  }
}

// Later changes to these fields reach the frame only through another call. The object lists are
// copied, but their references still point to the scene's own objects.
void SceneDefault::ShareWithFrame() const {
  roads::StartScene& scene = Shared<roads::StartScene>();
  scene.useDebug = useDebug;
  scene.useSelfOnly = useSelfOnly;
  scene.useStreaming = useStreaming;
  scene.useUpdate = useUpdate;
  scene.useTest = useTest;
  scene.usePanelLoadingPref = usePanelLoadingPref;
  scene.useAd = useAd;
  scene.donwloadUrl = donwloadUrl;
  scene.frameThingsParent = frameThingsParent;
  scene.thingsNeedInit = thingsNeedInit;
  scene.activeWhenLoadOver = activeWhenLoadOver;
  // The frame gets the asset's text, not its path. With no path set, the shared value stays as it
  // was.
  if (!frameConf.empty()) scene.frameConf = Shared<Assets>().ReadText(frameConf);
  // Read from the constants in force at the call, so an update's constants must be taken over
  // before this to count here. Without the component both language values are left alone.
  if (const Ref<AotConst> aot = AotConst::Its()) {
    scene.langTypeKey = aot->GetSaveKeyForAOTLangType();
    scene.defaultLangType = aot->aotConst.DefaultLangTypeAOT;
  }
}

}  // namespace zembrel::boot
