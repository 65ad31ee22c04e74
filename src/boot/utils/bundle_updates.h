#pragma once

#include <cstdint>
#include <string>

#include "engine/async/task.h"
#include "services/roads/boot_bridge.h"

namespace zembrel::boot {

// The update that the boot offers: one bundle of the realtime service's content folder, checked against its manifest
// and kept, file by file, in the data folder (`platform::BundleLibrary`). A download that stops goes on from the first
// file that is not on the device yet.
class BundleUpdates {
 public:
  using Progress = roads::BootBridge::Progress;
  using DownloadStatus = roads::BootBridge::DownloadStatus;

  static constexpr float kConnectSeconds = 3;
  static constexpr auto kBundle = "zembrel-update";

  explicit BundleUpdates(std::string bundle = kBundle) : bundle(std::move(bundle)) {}

  // Whether the service answers within three seconds.
  static Task<bool> CheckDownloadConnect();
  // The bytes still to download; 0 when nothing waits, or when the service has no such bundle or cannot be asked.
  Task<std::int64_t> CheckAndGetUpdateSize() const;
  // Downloads what waits, telling `progress` the bytes in all and so far.
  Task<DownloadStatus> DownloadTargetAssets(Progress progress) const;

 private:
  std::string bundle;
};

}  // namespace zembrel::boot
