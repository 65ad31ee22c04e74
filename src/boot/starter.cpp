#include "boot/starter.h"

#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include "boot/panel_loading_pref.h"
#include "boot/scene_default.h"
#include "boot/utils/aot_const.h"
#include "boot/utils/aot_registry.h"
#include "boot/utils/boot_resources.h"
#include "boot/utils/boot_texts.h"
#include "boot/utils/bundle_updates.h"
#include "boot/utils/scope.h"
#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/date_time.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "engine/host/stored_settings.h"
#include "platform/bundles/bundle_library.h"
#include "services/roads/boot_bridge.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"

namespace zembrel::boot {
namespace {

// For the run, as `Shared<T>()`, so that a game restarted in the same process starts afresh.
struct State {
  Ref<PanelLoadingPref> panelLoadingForAOT;
  std::shared_ptr<BundleUpdates> updates;
};

State& Kept() { return Shared<State>(); }

AotConstClass Constants() {
  const Ref<AotConst> aot = AotConst::Its();
  return aot ? aot->aotConst : AotConstClass{};
}

std::string MustUpdateKey() { return Constants().GameId + "-MustUpdate"; }

// "[时间]2025-1-3 9h:5m:7s", then the message and the (empty) stack trace, each on a line of its own.
std::string LogEntry(std::string_view message) {
  const DateTime now = DateTime::Local(Time::Now());
  return fmt::format("[时间]{}-{}-{} {}h:{}m:{}s\n[信息]{}\n[栈回溯]\n", now.Year(), now.Month(), now.Day(), now.Hour(),
                     now.Minute(), now.Second(), message);
}

// What stands in the way of the log file for good, as a name in the data folder: in the place of its folder, what is no
// folder (a file, a link that loops or leads nowhere); in its own place, what would hold a writer or can take no entry
// (a pipe, a socket, a folder, such a link). A device, as a link to /dev/null or to a terminal, takes entries and
// stays. A failure to look for another reason (a disk that fails for a while) says nothing against the file, as in the
// data folder. Nothing when there is none.
std::optional<std::string> InTheLogsWay(const DataFolder& folder) {
  const std::filesystem::path file(Starter::kLogFile);
  for (const std::filesystem::path& name : {file.parent_path(), file}) {
    const std::filesystem::path path = folder.PathOf(name.string());
    struct stat entry{};
    if (stat(path.c_str(), &entry) != 0) {
      const bool loops = errno == ELOOP;
      const bool leadsNowhere = errno == ENOENT && lstat(path.c_str(), &entry) == 0;
      return loops || leadsNowhere ? std::optional(name.string()) : std::nullopt;
    }
    const bool fits = name == file ? !S_ISDIR(entry.st_mode) && !S_ISFIFO(entry.st_mode) && !S_ISSOCK(entry.st_mode)
                                   : S_ISDIR(entry.st_mode);
    if (!fits) return name.string();
  }
  return std::nullopt;
}

// Whether this build can be entered by the names that the constants give.
bool HasEntry(const AotConstClass& constants) {
  return roads::HasStatic(constants.EntranceAssemblyName, constants.EntranceClassName, constants.EntranceMethodName);
}

// With streaming, the constants that an update brought stand in for the start scene's copy. An entry that this build
// lacks would hold every start on the boot's panel, and the frame, which downloads the update that mends it, would
// never run: the start scene's entry stays. So does its name for the loading's end, which would leave no first screen.
void TakeConstantsFromUpdate() {
  const Ref<AotConst> aot = AotConst::Its();
  if (!aot || !UpdateHoldsAotConst(aot->aotConst)) return;
  std::optional<AotConstClass> constants = GetAotConstFromAB(aot->aotConst);
  if (!constants) return;
  if (!HasEntry(*constants) && HasEntry(aot->aotConst)) {
    LogError("更新的入口 {}.{}.{} 不存在, 仍用 {}.{}.{}", constants->EntranceAssemblyName, constants->EntranceClassName,
             constants->EntranceMethodName, aot->aotConst.EntranceAssemblyName, aot->aotConst.EntranceClassName,
             aot->aotConst.EntranceMethodName);
    constants->EntranceAssemblyName = aot->aotConst.EntranceAssemblyName;
    constants->EntranceClassName = aot->aotConst.EntranceClassName;
    constants->EntranceMethodName = aot->aotConst.EntranceMethodName;
    constants->EntranceMethodNameForLoadingFinished = aot->aotConst.EntranceMethodNameForLoadingFinished;
  }
  // So the loading, which ends by name too, has a first screen to open.
  const std::string& assembly = constants->EntranceAssemblyName;
  const std::string& className = constants->EntranceClassName;
  std::string& loaded = constants->EntranceMethodNameForLoadingFinished;
  const std::string& sceneLoaded = aot->aotConst.EntranceMethodNameForLoadingFinished;
  if (!roads::HasStatic(assembly, className, loaded) && roads::HasStatic(assembly, className, sceneLoaded)) {
    LogError("更新的入口 {}.{}.{} 不存在, 仍用 {}", assembly, className, loaded, sceneLoaded);
    loaded = sceneLoaded;
  }
  aot->aotConst = std::move(*constants);
}

}  // namespace

ZEMBREL_COMPONENT(Starter);

void Starter::Describe(Fields<Starter>& f) { f.Add(FIELD(loadingPanel)); }

bool Starter::ConfirmDownloadUpdate() { return Shared<roads::StartScene>().confirmDownloadUpdate; }

void Starter::StartLogFile() {
  DataFolder& folder = Shared<DataFolder>();
  const std::filesystem::path file = folder.PathOf(kLogFile);
  // Kept aside before the first entry, which says so.
  std::string setAside;
  if (const std::optional<std::string> inTheWay = InTheLogsWay(folder)) {
    try {
      setAside = fmt::format("{} cannot take the log's entries; kept as {}, and the log goes on in a new file",
                             *inTheWay, folder.SetAside(*inTheWay));
    } catch (const std::exception& error) {
      setAside = fmt::format("{} cannot take the log's entries, and cannot be set aside: {}", *inTheWay, error.what());
    }
  }
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Before the scene's switches are shared, so that the file takes what the boot says of an update's constants too.
  const Ref<SceneDefault> scene = SceneDefault::Its();
  const bool everything = scene && scene->useDebug;
  // The game's own entries: those of the main thread. An entry that cannot be written is lost; the engine's log has it.
  logFile = std::make_shared<LogListener>(
      [file, everything, mainThread = std::this_thread::get_id()](LogLevel level, std::string_view message) {
        if (std::this_thread::get_id() != mainThread || (!everything && level < LogLevel::Error)) return;
        try {
          AppendWithoutWaiting(file, LogEntry(message));
        } catch (const Error&) {
          return;  // not logged, which would come back here
        }
      });
  if (!setAside.empty()) LogError("{}", setAside);
}

void Starter::FillBridge() {
  roads::BootBridge& bridge = Shared<roads::BootBridge>();
  bridge.loadingPanelObject = [panel = loadingPanel] { return panel; };
  bridge.checkDownloadConnect = [] { return BundleUpdates::CheckDownloadConnect(); };
  bridge.downloadingTargetAssets = [](roads::BootBridge::Progress progress) {
    return Kept().updates->DownloadingTargetAssets(std::move(progress));
  };
  bridge.bootText = [](const std::string& key) { return TextAsWritten(key); };
  bridge.clearMustUpdate = [] { Shared<StoredSettings>().SetInt(MustUpdateKey(), 0); };
}

Task<> Starter::Boot() {
  StartLogFile();
  const Ref<SceneDefault> scene = SceneDefault::Its();
  // The bundles' own log, for a look at an update as it comes.
  Shared<platform::BundleLibrary>().SetLogging(scene && scene->useDebug && scene->useBundleLog);
  if (scene && scene->useStreaming) TakeConstantsFromUpdate();
  if (scene) scene->ShareWithFrame();
  const roads::StartScene& start = Shared<roads::StartScene>();
  AOTUtils::Init();
  Kept().updates = std::make_shared<BundleUpdates>();
  FillBridge();
  if (!start.useTest) {
    bool panelShown = false;
    try {
      Kept().panelLoadingForAOT = loadingPanel->Add<PanelLoadingPref>();
      Kept().panelLoadingForAOT->SetAndStart();
      panelShown = true;
    } catch (const Error& error) {
      LogWarning("跳过了AOT加载和更新部分: {}", error.what());
    }
    if (panelShown && start.useStreaming && start.useUpdate) {
      try {
        co_await ConfirmUpdate();
      } catch (const Error& error) {
        LogWarning("跳过了AOT加载和更新部分: {}", error.what());
      }
    }
  }
  const AotConstClass constants = Constants();
  if (!roads::CallStatic(constants.EntranceAssemblyName, constants.EntranceClassName, constants.EntranceMethodName)) {
    LogError("找不到入口 {}.{}.{}", constants.EntranceAssemblyName, constants.EntranceClassName,
             constants.EntranceMethodName);
  }
}

Task<> Starter::ConfirmUpdate() {
  roads::StartScene& start = Shared<roads::StartScene>();
  StoredSettings& settings = Shared<StoredSettings>();
  const Ref<PanelLoadingPref> panel = Kept().panelLoadingForAOT;
  BundleUpdates& updates = *Kept().updates;
  for (int unanswered = 0;;) {
    start.confirmDownloadUpdate = settings.GetInt(MustUpdateKey(), 0) == 1;
    panel->ShowInfo(GetTextBy("check_connect"));
    if (co_await updates.CheckDownloadConnect()) break;
    panel->ShowInfo(GetTextBy("net_timeout"));
    co_await Delay(kRetrySeconds);
    // An accepted update comes before the game starts, but a server that stays away must not keep the game shut.
    if (!start.confirmDownloadUpdate) co_return;
    if (++unanswered == kUnansweredChecks) {
      LogWarning("内容服务器 {} 次无响应, 以现有内容启动", unanswered);
      start.confirmDownloadUpdate = false;
      panel->ShowInfo(GetTextBy("update_failed_start_anyway"));
      co_await Delay(kGiveUpSeconds);
      co_return;
    }
  }
  panel->ShowInfo(GetTextBy("check_update_and_downloading"));
  const std::int64_t size = co_await updates.CheckAndGetUpdateSize();
  if (size >= 1) {
    if (start.confirmDownloadUpdate) co_return;
    panel->ShowTip(GetTextBy("update_tip_no_size"), GetTextBy("yes"), GetTextBy("no"));
    start.confirmDownloadUpdate = co_await panel->WaitForSelectUpdate();
    if (start.confirmDownloadUpdate) settings.SetInt(MustUpdateKey(), 1);
    co_return;
  }
  LogInfo("无需更新 {}", size);
  start.confirmDownloadUpdate = false;
  settings.SetInt(MustUpdateKey(), 0);
}

}  // namespace zembrel::boot
