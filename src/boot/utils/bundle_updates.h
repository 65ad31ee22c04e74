#pragma once

#include <cstdint>
#include <string>

#include "engine/async/task.h"
#include "services/roads/boot_bridge.h"

namespace zembrel::boot {

// The update that the boot offers: one bundle of the realtime service's content folder, checked against its manifest
// and kept, file by file, in the data folder (`platform::BundleLibrary`). Its files come over HTTP from the start
// scene's download address, each with ranged requests that go on where a stopped one ended: what has come of a file is
// kept under "Downloads/" in the data folder and is trusted only once it is whole and matches the manifest.
class BundleUpdates {
 public:
  using Progress = roads::BootBridge::Progress;
  using DownloadStatus = roads::BootBridge::DownloadStatus;

  static constexpr float kFileSeconds = 120;
  static constexpr auto kBundle = "zembrel-update";
  static constexpr auto kPartsFolder = "Downloads";
  static constexpr auto kCacheFolder = "Bundles";

  explicit BundleUpdates(std::string bundle = kBundle) : bundle(std::move(bundle)) {}

  // The content server's folder: the start scene's download address, or the game's own service's when it has none.
  static std::string ContentUrl();
  // Whether a HEAD request of that folder succeeds within three seconds.
  static Task<bool> CheckDownloadConnect();
  // The bytes still to download; 0 when nothing waits, or when the service has no such bundle or cannot be asked. A
  // download that stopped with every file in but its manifest is finished here.
  Task<std::int64_t> CheckAndGetUpdateSize() const;
  // Downloads what waits, telling `progress` the bytes in all and so far. `NoRoom` when it would leave too little of
  // the disk free: nothing is then written, and what came before is kept.
  Task<DownloadStatus> DownloadingTargetAssets(Progress progress) const;

 private:
  std::string bundle;
};

}  // namespace zembrel::boot
