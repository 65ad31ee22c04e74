#include "frame/entrance.h"

#include "engine/async/wait.h"
#include "engine/scene/world.h"
#include "frame/activing.h"
#include "frame/audio_system.h"
#include "frame/cross_invocation.h"
#include "frame/frame_conf.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/i18n.h"
#include "frame/logic_input.h"
#include "frame/my_async.h"
#include "frame/res_loader.h"
#include "frame/scene_loader.h"
#include "frame/ui_frame.h"
#include "frame/ui_tools.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {
namespace {

Task<> SwitchOnOnePerFrame(std::vector<Ref<Object>> objects) {
  for (const Ref<Object>& object : objects) {
    co_await EndOfFrame();
    if (object) object->SetActive(true);
  }
  Global::Its().loadOver = true;
}

struct EntranceNames {
  EntranceNames() {
    roads::RegisterStaticCall("MyFrame", "Entrance", "Main", &Entrance::Main);
    roads::RegisterStaticCall("MyFrame", "Entrance", "WhenLoadingFinished", &Entrance::WhenLoadingFinished);
  }
};
const EntranceNames kEntranceNames;

}  // namespace

void Entrance::RefreshFrameworks() {
  if (!World::Current().FindByName("Activing")) {
    Object::Create("Activing", Shared<roads::StartScene>().frameThingsParent)->Add<Activing>();
  }
  Singleton<CrossInvocation>::RefreshOnNextUse();
  Singleton<FrameConf>::RefreshOnNextUse();
  Singleton<Global>::RefreshOnNextUse();
  Singleton<ResLoader>::RefreshOnNextUse();
  Singleton<Cameras>::RefreshOnNextUse();
  Singleton<AudioSystem>::RefreshOnNextUse();
  Singleton<UiFrame>::RefreshOnNextUse();
  Singleton<UiTools>::RefreshOnNextUse();
  Singleton<LogicInput>::RefreshOnNextUse();
  I18N::RefreshOnNextUse();
  Singleton<GOPool>::RefreshOnNextUse();
  Singleton<SceneLoader>::RefreshOnNextUse();
  Singleton<MyAsync>::RefreshOnNextUse();
}

void Entrance::Main() {
  if (Shared<roads::StartScene>().useTest) {
    TestStart().Forget();
    return;
  }
  RefreshFrameworks();
  SceneLoader::Its().TryRefresh();
}

Task<> Entrance::TestStart() {
  roads::StartScene& scene = Shared<roads::StartScene>();
  for (const Ref<Object>& object : scene.activeWhenLoadOver) {
    if (object) object->SetActive(false);
  }
  RefreshFrameworks();
  scene.useUpdate = false;
  for (const Ref<Object>& object : scene.thingsNeedInit) {
    if (!object) continue;
    SceneLoader::SetSingletonOrRegIntoPool(*object);
    SceneLoader::InitSelfAndChildren(*object);
  }
  return SwitchOnOnePerFrame(scene.activeWhenLoadOver);
}

void Entrance::WhenLoadingFinished() {
  using namespace FrameConst::Names;
  // Outside self-only mode the UI frame hands the push to the current build's panel stack.
  UiFrame::Push(std::string(Shared<roads::StartScene>().useSelfOnly ? FirstUiGroupNameWhenLoadOverForSelfOnly
                                                                    : FirstUiGroupNameWhenLoadOver),
                true);
}

}  // namespace zembrel::frame
