/*
 * Brings a bundle onto the device and reports how it goes, both to the caller's callbacks and to
 * the component's shared observables. StartDownload has the library plan what is missing and then
 * fetch it. An Error from either step becomes a callback and a false result instead of reaching
 * the caller.
 */
#include "services/minigames/bundle_download_helper.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "platform/bundles/bundle_library.h"
#include "platform/bundles/bundle_manifest.h"

namespace zembrel::services {
namespace {

// Counts every file of the manifest, including those already fetched.
std::uint64_t WholeSize(const platform::BundleLibrary::Download& download) {
  std::uint64_t size = 0;
  for (const auto& file : platform::BundleManifest::Parse(download.manifestText).files) size += file.size;
  return size;
}

}  // namespace

ZEMBREL_COMPONENT(BundleDownloadHelper);

Task<bool> BundleDownloadHelper::StartDownload(std::string manifestName, DownloadCallbacks callbacks) {
  auto& library = Shared<platform::BundleLibrary>();
  try {
    const auto download = co_await library.PlanDownloadAsync(manifestName);
    const bool isNeeded = download.Size() > 0;
    LogInfo("{}: {}", isNeeded ? "开始下载" : "不需要下载", manifestName);
    if (isNeeded && callbacks.downloadStart) callbacks.downloadStart();
    // Of the whole bundle, so that a download that goes on after one cut short counts what it had already fetched.
    const double missing = static_cast<double>(download.Size());
    // Taking the larger value keeps whole - missing from falling below zero.
    const double whole = std::max(missing, static_cast<double>(WholeSize(download)));
    const auto report = [&](float progress) {
      // With 100 in all and 40 missing, a progress of 0.5 gives (100 - 40 + 20) / 100 = 0.8. When
      // both sizes are zero the library's own figure is passed on.
      const auto share = static_cast<float>(whole > 0 ? (whole - missing + progress * missing) / whole : progress);
      if (callbacks.downloading) callbacks.downloading(share);
      progressed.Emit(share);
    };
    co_await library.DownloadAsync(download, report);
    if (isNeeded) LogInfo("下载完成: {}", manifestName);
  } catch (const Error& error) {
    if (callbacks.lacksRoom && dynamic_cast<const platform::TooLittleRoom*>(&error)) callbacks.lacksRoom();
    if (callbacks.downloadFailed) callbacks.downloadFailed(error.what());
    LogWarning("下载错误: {} ({})", manifestName, error.what());
    co_return false;
  }
  // Also reached when nothing was missing, so downloadComplete can come without a downloadStart.
  if (callbacks.downloadComplete) callbacks.downloadComplete();
  completed.Emit();
  co_return true;
}

}  // namespace zembrel::services
