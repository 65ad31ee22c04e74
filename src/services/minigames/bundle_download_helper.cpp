#include "services/minigames/bundle_download_helper.h"

#include "engine/scene/scene.h"
#include "platform/bundles/bundle_library.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(BundleDownloadHelper);

Task<bool> BundleDownloadHelper::StartDownload(std::string manifestName, DownloadCallbacks callbacks) {
  auto& library = Shared<platform::BundleLibrary>();
  const auto report = [&](float progress) {
    if (callbacks.downloading) callbacks.downloading(progress);
    progressed.Emit(progress);
  };
  try {
    const auto download = co_await library.PlanDownloadAsync(manifestName);
    const bool isNeeded = download.Size() > 0;
    LogInfo("{}: {}", isNeeded ? "开始下载" : "不需要下载", manifestName);
    if (isNeeded && callbacks.downloadStart) callbacks.downloadStart();
    co_await library.DownloadAsync(download, report);
    if (isNeeded) LogInfo("下载完成: {}", manifestName);
  } catch (const Error& error) {
    if (callbacks.lacksRoom && dynamic_cast<const platform::TooLittleRoom*>(&error)) callbacks.lacksRoom();
    if (callbacks.downloadFailed) callbacks.downloadFailed(error.what());
    LogWarning("下载错误: {} ({})", manifestName, error.what());
    co_return false;
  }
  if (callbacks.downloadComplete) callbacks.downloadComplete();
  completed.Emit();
  co_return true;
}

}  // namespace zembrel::services
