#include "boot/utils/bundle_updates.h"

#include <algorithm>
#include <map>

#include "boot/utils/aot_utils.h"
#include "boot/utils/file_download.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/data_folder.h"
#include "engine/host/http_transfer.h"
#include "platform/bundles/bundle_library.h"
#include "platform/database.h"
#include "services/roads/start_scene.h"

namespace zembrel::boot {
namespace {

using platform::BundleManifest;

std::string PartsOf(const std::string& bundle) { return fmt::format("{}/{}", BundleUpdates::kPartsFolder, bundle); }

// One file of the bundle, resumed from what came of it before and cut at the manifest's size. What is kept is trusted
// only when it is whole and matches the manifest; a damaged copy is thrown away and fetched once more from its start.
Task<> FetchResumable(std::string url, std::string bundle, BundleManifest::File file, std::string destination,
                      FileDownload::Progress progress) {
  DataFolder& folder = Shared<DataFolder>();
  const std::string part = fmt::format("{}/{}", PartsOf(bundle), file.path);
  const std::string address = platform::ContentFileUrl(url, bundle + "/" + file.path);
  // The parts of an earlier version's download, cut short, may stand where this one's go.
  folder.WaitUntilIdle();
  file.ClearTheWayIn(folder.PathOf(PartsOf(bundle)));
  // A file of no bytes asks for none, and its part is made here, to be checked as any other.
  if (file.size == 0) co_await folder.WriteAsync(part, "");
  for (int fetches = 1;; ++fetches) {
    if (folder.SizeOf(part).value_or(0) > file.size) folder.Remove(part);
    const FileDownload::Transfer transfer = co_await FileDownload::Continue(
        address, part, progress, BundleUpdates::kFileSeconds, static_cast<std::int64_t>(file.size));
    if (transfer.failed) {
      throw Error(fmt::format("{} stopped at {} of {} bytes; what came is kept for the next try", WithoutQuery(address),
                              transfer.inFile, file.size));
    }
    if (file.MatchesFile(folder.PathOf(part))) {
      // A part that was whole already has come without a word, and counts only once it is found sound.
      progress(transfer.inFile);
      co_return co_await folder.MoveAsync(part, destination);
    }
    folder.Remove(part);
    if (fetches == 2) throw Error(fmt::format("{}/{} does not match its manifest", bundle, file.path));
    LogWarning("{}/{} came damaged; fetching it again", bundle, file.path);
  }
}

// The parts' folder is the game's own, and a link put in it would take a part's bytes, and the removal of a part too
// long, wherever it leads. Each link on the way to a part goes, and what it leads to stays; the part comes into a
// folder of the game's. A link in the place of the folder itself, as to a cache on another disk, stays.
void UnlinkTheWayTo(const std::string& bundle, const BundleManifest::File& file) {
  DataFolder& folder = Shared<DataFolder>();
  folder.WaitUntilIdle();
  std::string at = PartsOf(bundle);
  const std::vector<std::string> names = Split(file.path, '/');
  for (std::size_t index = 0; index + 1 < names.size(); ++index) {
    at += "/" + names[index];
    std::error_code error;
    const std::filesystem::path path = folder.PathOf(at);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) continue;
    if (!std::filesystem::remove(path, error) || error) {
      throw Error(fmt::format("{} is a link in the parts' folder and cannot be removed: {}", at, error.message()));
    }
    LogWarning("{} 是下载文件夹里的链接, 已移除", at);
  }
}

// What FetchResumable goes on from. A part longer than its file (the file shrank on the server since) is thrown away
// here, before the room for the rest is judged, so that its bytes count as free.
std::uint64_t HeldPart(const std::string& bundle, const BundleManifest::File& file) {
  const std::string path = fmt::format("{}/{}", PartsOf(bundle), file.path);
  const std::uint64_t part = Shared<DataFolder>().SizeOf(path).value_or(0);
  if (part <= file.size) return part;
  Shared<DataFolder>().Remove(path);
  Shared<DataFolder>().WaitUntilIdle();
  return 0;
}

}  // namespace

std::string BundleUpdates::ContentUrl() {
  const std::string& url = Shared<roads::StartScene>().donwloadUrl;
  return url.empty() ? platform::kEmbeddedContentUrl : url;
}

Task<bool> BundleUpdates::CheckDownloadConnect() {
  // The game's own service serves its content folder once its connection is made, which the probe may be first to need.
  platform::RealtimeClient();
  return CheckConnect(ContentUrl());
}

Task<std::int64_t> BundleUpdates::CheckAndGetUpdateSize() const {
  try {
    auto& library = Shared<platform::BundleLibrary>();
    auto download = co_await library.PlanDownloadAsync(bundle);
    // A game stopped after the last file came in but before the manifest, which goes last, did: the files are all on
    // the device, but for empty ones, and the update is in once those and the manifest are. Nothing is left to offer
    // or to fetch.
    if (download.Size() == 0 &&
        (!download.missing.empty() ||
         Shared<DataFolder>().Read(fmt::format("{}/{}/{}", kCacheFolder, bundle,
                                               platform::BundleManifest::kFileName)) != download.manifestText)) {
      LogInfo("更新 {} 的文件都已下载, 补上清单", bundle);
      Shared<DataFolder>().SetAsideUnlessFolder(kPartsFolder);
      for (const BundleManifest::File& file : download.missing) UnlinkTheWayTo(bundle, file);
      const auto fetch = [url = ContentUrl()](std::string name, BundleManifest::File file, std::string destination) {
        return FetchResumable(url, std::move(name), std::move(file), std::move(destination), [](std::int64_t) {});
      };
      co_await library.DownloadAsync(std::move(download), {}, fetch, HeldPart);
      Shared<DataFolder>().Remove(PartsOf(bundle));
      co_return 0;
    }
    co_return static_cast<std::int64_t>(download.Size());
  } catch (const Error& error) {
    LogInfo("没有可用的更新 {}: {}", bundle, error.what());
    co_return 0;
  }
}

Task<BundleUpdates::DownloadStatus> BundleUpdates::DownloadingTargetAssets(Progress progress) const {
  try {
    auto& library = Shared<platform::BundleLibrary>();
    // Something in the place of the parts' folder would fail every try.
    Shared<DataFolder>().SetAsideUnlessFolder(kPartsFolder);
    auto download = co_await library.PlanDownloadAsync(bundle);
    for (const BundleManifest::File& file : download.missing) UnlinkTheWayTo(bundle, file);
    const auto total = static_cast<std::int64_t>(download.Size());
    if (progress) progress(total, 0);
    // The bytes of each file as they come, so that the bar moves while a large file comes, and not only between files.
    // A file fetched again from its start, its copy damaged, counts as far as it had come until it passes that: the bar
    // never runs back.
    struct Received {
      std::map<std::string, std::int64_t> byFile;
      std::int64_t all = 0;
    };
    const auto received = std::make_shared<Received>();
    const auto fetch = [url = ContentUrl(), progress, total, received](std::string name, BundleManifest::File file,
                                                                       std::string destination) {
      const auto report = [progress, total, received, path = file.path](std::int64_t inFile) {
        std::int64_t& counted = received->byFile[path];
        if (inFile > counted) received->all += inFile - std::exchange(counted, inFile);
        if (progress) progress(total, std::clamp<std::int64_t>(received->all, 0, total));
      };
      return FetchResumable(url, std::move(name), std::move(file), std::move(destination), report);
    };
    co_await library.DownloadAsync(std::move(download), {}, fetch, HeldPart);
    Shared<DataFolder>().Remove(PartsOf(bundle));
    co_return DownloadStatus::Success;
  } catch (const platform::TooLittleRoom& error) {
    LogWarning("下载更新失败: {}", error.what());
    co_return DownloadStatus::NoRoom;
  } catch (const Error& error) {
    LogWarning("下载更新失败: {}", error.what());
    co_return DownloadStatus::Failed;
  }
}

}  // namespace zembrel::boot
