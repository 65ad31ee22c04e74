#include "boot/utils/bundle_updates.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "platform/bundles/bundle_library.h"
#include "platform/database.h"

namespace zembrel::boot {

Task<bool> BundleUpdates::CheckDownloadConnect() {
  try {
    const auto ask = [](auto done) { platform::RealtimeClient().FetchServerTime(done); };
    co_await Timeout(platform::ToTask<std::int64_t>(ask), kConnectSeconds);
    co_return true;
  } catch (const Error&) {
    co_return false;
  }
}

Task<std::int64_t> BundleUpdates::CheckAndGetUpdateSize() const {
  try {
    const auto download = co_await Shared<platform::BundleLibrary>().PlanDownloadAsync(bundle);
    co_return static_cast<std::int64_t>(download.Size());
  } catch (const Error& error) {
    LogInfo("没有可用的更新 {}: {}", bundle, error.what());
    co_return 0;
  }
}

Task<BundleUpdates::DownloadStatus> BundleUpdates::DownloadTargetAssets(Progress progress) const {
  try {
    auto& library = Shared<platform::BundleLibrary>();
    auto download = co_await library.PlanDownloadAsync(bundle);
    const auto total = static_cast<std::int64_t>(download.Size());
    if (progress) progress(total, 0);
    co_await library.DownloadAsync(std::move(download), [&progress, total](float share) {
      if (progress) progress(total, static_cast<std::int64_t>(share * static_cast<float>(total)));
    });
    co_return DownloadStatus::Success;
  } catch (const Error& error) {
    LogWarning("下载更新失败: {}", error.what());
    co_return DownloadStatus::Failed;
  }
}

}  // namespace zembrel::boot
