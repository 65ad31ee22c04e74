#include "platform/bundles/bundle_library.h"

#include <algorithm>
#include <atomic>
#include <span>

#include "engine/assets/assets.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/scene/templates.h"
#include "platform/database.h"

namespace zembrel::platform {
namespace {

constexpr float kManifestTimeoutSeconds = 10;
// The largest manifest lists thousands of files in a few hundred KiB; a server that claims a larger one is not heeded.
constexpr std::uint64_t kManifestMostBytes = 16 << 20;
constexpr float kFileTimeoutSeconds = 120;
// How long a stopped download may take to end.
constexpr float kStopSeconds = 10;
// What a download leaves free on the disk, for the player's progress, the service's journal and the logs: a bundle is
// only the look of a game that can be fetched again, and must never take the room that a save needs.
constexpr std::uint64_t kRoomKeptFree = 16 << 20;
constexpr std::uint64_t kMebibyte = 1 << 20;
constexpr auto kCacheFolder = "Bundles";

std::string CachePath(const std::string& bundle, const std::string& file = {}) {
  if (bundle.empty() || bundle.find_first_of("./") != std::string::npos) {
    throw InvalidArgument("\"" + bundle + "\" is not a bundle's name");
  }
  return file.empty() ? fmt::format("{}/{}", kCacheFolder, bundle)
                      : fmt::format("{}/{}/{}", kCacheFolder, bundle, file);
}

// Fails before any of `bytes` is written where they would not leave the room kept free. A file system that tells no
// size, as some that are not on a disk do, tells nothing of its room either.
void EnsureRoomFor(const std::string& bundle, std::uint64_t bytes) {
  DataFolder& folder = Shared<DataFolder>();
  std::error_code unknown;
  const auto cache = folder.PathOf(CachePath(bundle)).parent_path();
  const auto space = std::filesystem::space(std::filesystem::exists(cache, unknown) ? cache : folder.Path(), unknown);
  // A download that adds nothing (its parts whole, only moved into place) never needs room.
  if (bytes == 0 || unknown || space.capacity == 0 || space.available >= bytes + kRoomKeptFree) return;
  throw TooLittleRoom(fmt::format(
      "The disk has too little room for the bundle {}: it needs {} MiB beside the {} MiB always left free for the "
      "player's progress, and {} MiB are free. Free space on the disk to download it",
      bundle, (bytes + kMebibyte - 1) / kMebibyte, kRoomKeptFree / kMebibyte, space.available / kMebibyte));
}

// What a missing file takes of the disk: `added` once it is in place (what is still to come of it, less the copy that
// it replaces), and `beside` more while it is written next to that copy.
struct Room {
  std::uint64_t added = 0;
  std::uint64_t beside = 0;
};

std::vector<Room> RoomFor(const BundleLibrary::Download& download, const BundleLibrary::HeldBytes& held) {
  DataFolder& folder = Shared<DataFolder>();
  folder.WaitUntilIdle();
  std::vector<Room> rooms;
  for (const auto& file : download.missing) {
    const std::uint64_t toCome = file.size - (held ? std::min(held(download.name, file), file.size) : 0);
    std::error_code absent;
    std::uint64_t replaced = std::filesystem::file_size(folder.PathOf(CachePath(download.name, file.path)), absent);
    if (absent) replaced = 0;
    rooms.push_back({toCome - std::min(toCome, replaced), std::min(toCome, replaced)});
  }
  return rooms;
}

// Read a piece at a time, once the changes asked for have been made: a bundle's music is megabytes.
bool IsIntact(const std::string& bundle, const BundleManifest::File& file) {
  DataFolder& folder = Shared<DataFolder>();
  folder.WaitUntilIdle();
  return file.MatchesFile(folder.PathOf(CachePath(bundle, file.path)));
}

Task<std::string> Request(const std::string& bundle, const std::string& file,
                          realtime::Client::DownloadLimits limits = {}) {
  return ToTask<std::string>([&](auto done) { RealtimeClient().DownloadFile(bundle + "/" + file, done, {}, limits); });
}

Task<std::string> FetchManifest(const std::string& bundle) {
  return Timeout(Request(bundle, BundleManifest::kFileName, {.most = kManifestMostBytes}), kManifestTimeoutSeconds);
}

// Ends when the task does, however it ends.
Task<> Ended(Task<std::string> task) {
  try {
    co_await task;
  } catch (const std::exception&) {
  }
}

// Checked and handed to the writer as soon as it has come. A batch held whole, with a copy at each wait, took several
// times its size at once, and a bundle's music is megabytes. A file that takes too long is stopped, and this ends only
// once it has, so that the next attempt never runs beside it.
Task<> FetchAndStore(std::string bundle, BundleManifest::File file, BundleLibrary::FetchFile fetchFile) {
  if (fetchFile) co_return co_await fetchFile(bundle, file, CachePath(bundle, file.path));
  const auto stop = std::make_shared<std::atomic<bool>>(false);
  const Task<std::string> fetch = Request(bundle, file.path, {.size = file.size, .stop = stop});
  try {
    co_await Timeout(IgnoreResult(fetch), kFileTimeoutSeconds);
  } catch (const TimedOut&) {
    *stop = true;
  }
  if (*stop) {
    // A link that has fallen silent may never bring the piece; a stopped download asks for no other.
    try {
      co_await Timeout(Ended(fetch), kStopSeconds);
    } catch (const TimedOut&) {
    }
    throw TimedOut(fmt::format("{}/{} took more than {} s", bundle, file.path, kFileTimeoutSeconds));
  }
  std::string content = fetch.Result();
  if (!file.Matches(content)) throw Error(fmt::format("{}/{} does not match its manifest", bundle, file.path));
  co_await Shared<DataFolder>().WriteAsync(CachePath(bundle, file.path), std::move(content));
}

}  // namespace

std::uint64_t BundleLibrary::Download::Size() const {
  std::uint64_t size = 0;
  for (const auto& file : missing) size += file.size;
  return size;
}

Task<BundleLibrary::Download> BundleLibrary::PlanDownloadAsync(std::string name) {
  Download download{name, co_await FetchManifest(name)};
  const BundleManifest manifest = BundleManifest::Parse(download.manifestText);
  for (const auto& file : manifest.files) {
    if (!IsIntact(name, file)) download.missing.push_back(file);
  }
  if (logging) {
    LogInfo("Bundle {} version {}: {} of its {} files to fetch, {} bytes", name, manifest.version,
            download.missing.size(), manifest.files.size(), download.Size());
  }
  co_return download;
}

Task<> BundleLibrary::DownloadAsync(Download download, std::function<void(float)> progress, FetchFile fetch,
                                    HeldBytes held) {
  // Files come and are written a batch at a time, so that a bundle of thousands of small files takes seconds.
  constexpr std::size_t kFilesAtOnce = 32;
  const float total = static_cast<float>(std::max<std::uint64_t>(download.Size(), 1));
  std::uint64_t received = 0;
  // A version whose folders stand where an earlier one's files were, or the other way round, would fail at every try,
  // and so would what can never be a folder in the cache's own place.
  DataFolder& folder = Shared<DataFolder>();
  folder.SetAsideUnlessFolder(kCacheFolder);
  for (const auto& file : download.missing) file.ClearTheWayIn(folder.PathOf(CachePath(download.name)));
  const std::vector<Room> rooms = RoomFor(download, held);
  std::uint64_t stillAdded = 0;
  for (const Room& room : rooms) stillAdded += room.added;
  for (std::size_t first = 0; first < download.missing.size(); first += kFilesAtOnce) {
    const std::size_t count = std::min(kFilesAtOnce, download.missing.size() - first);
    // All that is still to add, so that a bundle that cannot fit takes none of the room; others write meanwhile.
    std::uint64_t beside = 0;
    for (const Room& room : std::span(rooms).subspan(first, count)) beside += room.beside;
    EnsureRoomFor(download.name, stillAdded + beside);
    std::vector<Task<>> stores;
    for (std::size_t index = first; index < first + count; ++index) {
      stores.push_back(FetchAndStore(download.name, download.missing[index], fetch));
      received += download.missing[index].size;
      stillAdded -= rooms[index].added;
    }
    co_await WhenAll(std::move(stores));
    if (logging) {
      for (const auto& file : std::span(download.missing).subspan(first, count)) {
        LogInfo("Bundle {}: {} came, {} bytes", download.name, file.path, file.size);
      }
    }
    if (progress) progress(static_cast<float>(received) / total);
  }
  co_await Shared<DataFolder>().WriteAsync(CachePath(download.name, BundleManifest::kFileName),
                                           std::move(download.manifestText));
  if (logging) LogInfo("Bundle {} is in, with its manifest", download.name);
}

bool BundleLibrary::IsCached(const std::string& name) const {
  const auto manifest = Shared<DataFolder>().Read(CachePath(name, BundleManifest::kFileName));
  try {
    const auto isIntact = [&](const BundleManifest::File& file) { return IsIntact(name, file); };
    return manifest && std::ranges::all_of(BundleManifest::Parse(*manifest).files, isIntact);
  } catch (const Error& error) {
    LogWarning("The cached bundle {} cannot be used: {}", name, error.what());
    return false;
  }
}

BundleHandle BundleLibrary::Acquire(const std::string& name) {
  if (IsMounted(name)) return mounted[name].lock();
  if (!IsCached(name)) throw Error("The bundle " + name + " has not been downloaded, or is damaged");

  const auto folder = Shared<DataFolder>().PathOf(CachePath(name));
  Shared<Assets>().Mount(folder);
  const auto handle = std::make_shared<const Subscription>([folder] {
    if (Assets* assets = FindShared<Assets>()) assets->Unmount(folder);
  });
  if (std::filesystem::exists(folder / "templates") && withKnownTemplates.insert(name).second) {
    Shared<Templates>().AddFolder(folder / "templates", name);
  }
  mounted[name] = handle;
  if (logging) LogInfo("Bundle {} mounted from {}", name, folder.string());
  return handle;
}

Task<BundleHandle> BundleLibrary::AcquireAsync(std::string name) {
  if (!IsMounted(name) && !IsCached(name)) co_await DownloadAsync(co_await PlanDownloadAsync(name));
  co_return Acquire(name);
}

bool BundleLibrary::IsMounted(const std::string& name) const {
  const auto handle = mounted.find(name);
  return handle != mounted.end() && !handle->second.expired();
}

}  // namespace zembrel::platform
