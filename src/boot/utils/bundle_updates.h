#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "services/roads/boot_bridge.h"

namespace zembrel::boot {

// One downloadable bundle as the content server lists it in "versions.json".
struct BundleVersion {
  std::string name;
  std::string version;
  std::int64_t size = 0;
};

// The bundles that the content server offers against those already downloaded. The server's folder holds
// "versions.json" ({"bundles": [{"name", "version", "size"}]}) and the bundle files; downloaded ones go, with the
// versions they came with, into the data folder's "Bundles/". Bundle names are plain file names: any other entry is
// refused, so no download can write outside that folder.
class BundleUpdates {
 public:
  using Progress = roads::BootBridge::Progress;
  using DownloadStatus = roads::BootBridge::DownloadStatus;

  static constexpr float kConnectSeconds = 3;
  static constexpr auto kVersionsFile = "versions.json";
  static constexpr auto kFolder = "Bundles/";

  // `url` is the server's bundle folder; a "/" is added when it lacks one.
  explicit BundleUpdates(std::string url);

  // Whether a HEAD request to the folder succeeds within three seconds.
  Task<bool> CheckDownloadConnect() const;
  // The bytes still to download; 0 when nothing waits or the server's list cannot be had.
  Task<std::int64_t> CheckAndGetUpdateSize();
  // Downloads what waits, bundle by bundle; each finished one is recorded at once, so a stopped download goes on
  // from the first unfinished bundle.
  Task<DownloadStatus> DownloadTargetAssets(Progress progress);

  // The downloaded bundles' versions; empty when none are recorded or the record is damaged.
  static std::vector<BundleVersion> LocalVersions();

 private:
  Task<std::vector<BundleVersion>> Waiting();

  std::string url;
};

// "versions.json"'s bundles; throws `InvalidArgument` for a damaged list or a name that is not a plain file name.
std::vector<BundleVersion> ParseVersions(const std::string& json);
std::string VersionsJson(const std::vector<BundleVersion>& bundles);

}  // namespace zembrel::boot
