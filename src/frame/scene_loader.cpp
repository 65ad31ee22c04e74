#include "frame/scene_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "boot/utils/aot_registry.h"
#include "engine/async/wait.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "frame/frame_conf.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "frame/i18n.h"
#include "frame/my_async.h"
#include "frame/tree_search.h"
#include "frame/ui_frame.h"
#include "services/roads/boot_bridge.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "services/text/arabic_reverser.h"

namespace zembrel::frame {
namespace {

constexpr std::string_view kBootAssembly = "ZembrelAssembly";
constexpr std::string_view kBootLoadingPanel = "PanelLoadingPref";

// A frame text by key, or the key itself while the texts are not loaded.
std::string Text(const std::string& key) { return I18N::GetTextBy(key, {}).value_or(key); }

// A line made of texts as written, in the order in which a label draws it: in a right-to-left language what follows
// the words comes to their left.
// A line that cannot be (a tag never closed) is shown as written, so that a damaged text never stops the loading.
std::string Shown(const std::string& line) {
  try {
    return Shared<services::OrvikArabicReverser>().Reverse(line);
  } catch (const Error& error) {
    LogError("The loading line {} cannot be put in display order: {}", line, error.what());
    return line;
  }
}

Ref<Object> DefaultLoadingPanelObject() {
  Ref<Object> canvas = World::Current().FindByName("Canvas");
  if (!canvas) canvas = Object::Create("Canvas");
  Ref<Object> panel = canvas->Find("PanelLoading");
  return panel ? panel : Object::Create("PanelLoading", canvas);
}

}  // namespace

void SceneLoader::SetSingletonOrRegIntoPool(Object& target) {
  VisitAll(target, FrameConst::Names::SetSingletonInstanceMethodName);
  VisitAll(target, std::function<void(Object&)>([](Object& node) {
             for (const Ref<RegIntoPool>& entry : node.GetAll<RegIntoPool>()) entry->RegisterToPool();
           }));
}

void SceneLoader::InitSelfAndChildren(Object& target) { VisitAll(target, FrameConst::Names::TryInitMethodName); }

void SceneLoader::ReloadScene(float) { LogWarning("重新加载场景会破坏资源包的加载，请手动模拟重启"); }

void SceneLoader::RefreshSingleton() {
  FrameConf::Its().Use("SceneLoader", [](const auto*) {});
  Global::Its().loadOver = false;
  loading = StartLoadScene();
  // The load is not captured by its own callback, which would keep a load that never ends alive for ever.
  loading.OnDone([this] {
    if (const auto error = loading.Failure(); error && !IsError<Cancelled>(error) && !IsError<ObjectDestroyed>(error)) {
      LogError("The frame's loading failed: {}", ErrorMessage(error));
    }
  });
}

void SceneLoader::FitLoadingPanel(Object& panel) {
  for (const Ref<roads::IPanelLoading>& old : panel.GetAll<roads::IPanelLoading>()) old->Destroy();
  using namespace FrameConst::Names;
  Ref<Component> added;
  if (!Shared<roads::StartScene>().usePanelLoadingPref) {
    added = roads::AddComponentByName(panel, AssemlyNameContainsPanelLoadingComp, PanelLoadingCompName);
  }
  if (!added.As<roads::IPanelLoading>()) added = roads::AddComponentByName(panel, kBootAssembly, kBootLoadingPanel);
  loadingPanel = added.As<roads::IPanelLoading>();
  if (!loadingPanel) loadingPanel = panel.Add<roads::IPanelLoading>();
}

Task<> SceneLoader::StartLoadScene() {
  const roads::BootBridge& boot = Shared<roads::BootBridge>();
  const Ref<Object> panelObject = boot.loadingPanelObject ? boot.loadingPanelObject() : DefaultLoadingPanelObject();
  SceneLoader& self = SceneLoader::Its();
  self.FitLoadingPanel(*panelObject);
  const Ref<roads::IPanelLoading> panel = self.loadingPanel;
  panel->SetAndStart();
  panel->ShowTitle("");
  panel->ShowInfo("");
  panel->SetProgress(0, true);
  I18N::TryRefresh();
  panel->ShowLoadingInfo(Text("readying"));

  const roads::StartScene& scene = Shared<roads::StartScene>();
  if (scene.useStreaming && scene.useUpdate && scene.confirmDownloadUpdate) co_await DownloadingUpdate();

  if (!co_await panel->Loading()) {
    panel->ShowInfo(Text("system_incomplete"));
    co_await WhenCancelled(panel->DestroyToken());  // there is no way on from here
    co_return;
  }
  Global::Its().loadOver = true;
  panel->EndAndExit();
  UiFrame::EnableOperate();
}

void SceneLoader::ReportDownload(std::int64_t total, std::int64_t downloaded) {
  if (!loadingPanel) return;
  loadingPanel->SetProgress(total > 0 ? static_cast<float>(static_cast<double>(downloaded) / total) : 0, false);
  loadingPanel->ShowLoadingInfo(Shown(I18N::TextAsWritten("current_download", {}).value_or("current_download") + " : " +
                                      boot::AOTUtils::GetSizeInfoByFileLength(downloaded) + " / " +
                                      boot::AOTUtils::GetSizeInfoByFileLength(total)));
}

Task<> SceneLoader::DownloadingUpdate() {
  const roads::BootBridge& boot = Shared<roads::BootBridge>();
  const Ref<roads::IPanelLoading> panel = SceneLoader::Its().loadingPanel;
  const auto bootText = [&boot](const std::string& key) { return boot.bootText ? boot.bootText(key) : key; };
  const auto shownBootText = [&bootText](const std::string& key) { return Shown(bootText(key)); };
  // What the bar and the sizes show, in bytes of the first try's whole. A try after a failed one counts only what is
  // still missing, without the files that came in before, and at its start none of the parts it goes on from: it is
  // shown as what is left of that whole, so that neither the bar nor the sizes run back.
  const auto shown = std::make_shared<std::pair<std::int64_t, std::int64_t>>();
  const auto report = [shown](std::int64_t total, std::int64_t downloaded) {
    auto& [whole, done] = *shown;
    if (whole == 0) whole = std::max<std::int64_t>(total, 0);
    done = std::clamp(whole - std::max<std::int64_t>(total - downloaded, 0), done, whole);
    SceneLoader::Its().ReportDownload(whole, done);
  };
  for (int failures = 0, unanswered = 0;;) {
    panel->ShowInfo(Text("check_update"));
    co_await NextFrame();
    const bool reachable = boot.checkDownloadConnect && co_await boot.checkDownloadConnect();
    if (!reachable) {
      // A server that stays away must not keep the game shut either.
      if (++unanswered == kUnansweredChecks) {
        LogWarning("内容服务器 {} 次无响应, 以现有内容启动", unanswered);
        panel->ShowInfo(shownBootText("update_failed_start_anyway"));
        co_await Delay(kGiveUpSeconds);
        co_return;
      }
      panel->ShowInfo(Text("net_timeout"));
      co_await Delay(kRetrySeconds);
      continue;
    }
    panel->ShowInfo(Text("download_assets_for_update"));
    const auto status = co_await boot.downloadingTargetAssets(report);
    if (status == roads::BootBridge::DownloadStatus::Success) {
      if (boot.clearMustUpdate) boot.clearMustUpdate();
      panel->ShowInfo(Text("update_finish"));
      co_await Delay(kFinishedSeconds);
      co_return;
    }
    // A full disk stays full while the loading waits: the player is told to free some space, and is asked again at the
    // next start, when the download goes on from what it has kept.
    if (status == roads::BootBridge::DownloadStatus::NoRoom) {
      LogWarning("磁盘空间不足, 以现有内容启动");
      if (boot.clearMustUpdate) boot.clearMustUpdate();
      panel->ShowInfo(shownBootText("update_no_room"));
      co_await Delay(kGiveUpSeconds);
      co_return;
    }
    // A damaged file on the server fails every try: the game must not wait on it for ever, now or at the next start.
    if (++failures == kUpdateAttempts) {
      LogWarning("更新下载失败 {} 次, 以现有内容启动", failures);
      if (boot.clearMustUpdate) boot.clearMustUpdate();
      panel->ShowInfo(shownBootText("update_failed_start_anyway"));
      co_await Delay(kGiveUpSeconds);
      co_return;
    }
    panel->ShowInfo(Shown(bootText("download_error_will_retry") + " : " + Shared<roads::StartScene>().donwloadUrl));
    co_await Delay(kRetrySeconds);
  }
}

}  // namespace zembrel::frame
