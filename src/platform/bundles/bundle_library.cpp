#include "platform/bundles/bundle_library.h"

#include <algorithm>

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
constexpr float kFileTimeoutSeconds = 120;

std::string CachePath(const std::string& bundle, const std::string& file = {}) {
  if (bundle.empty() || bundle.find_first_of("./") != std::string::npos) {
    throw InvalidArgument("\"" + bundle + "\" is not a bundle's name");
  }
  return file.empty() ? "Bundles/" + bundle : fmt::format("Bundles/{}/{}", bundle, file);
}

bool IsIntact(const std::string& bundle, const BundleManifest::File& file) {
  const auto content = Shared<DataFolder>().Read(CachePath(bundle, file.path));
  return content && file.Matches(*content);
}

Task<std::string> Fetch(const std::string& bundle, const std::string& file, float timeoutSeconds) {
  const auto start = [&](auto done) { RealtimeClient().DownloadFile(bundle + "/" + file, done); };
  return Timeout(ToTask<std::string>(start), timeoutSeconds);
}

}  // namespace

std::uint64_t BundleLibrary::Download::Size() const {
  std::uint64_t size = 0;
  for (const auto& file : missing) size += file.size;
  return size;
}

Task<BundleLibrary::Download> BundleLibrary::PlanDownloadAsync(std::string name) {
  Download download{name, co_await Fetch(name, BundleManifest::kFileName, kManifestTimeoutSeconds)};
  for (const auto& file : BundleManifest::Parse(download.manifestText).files) {
    if (!IsIntact(name, file)) download.missing.push_back(file);
  }
  co_return download;
}

Task<> BundleLibrary::DownloadAsync(Download download, std::function<void(float)> progress) {
  const float total = static_cast<float>(std::max<std::uint64_t>(download.Size(), 1));
  std::uint64_t received = 0;
  for (const auto& file : download.missing) {
    std::string content = co_await Fetch(download.name, file.path, kFileTimeoutSeconds);
    if (!file.Matches(content)) throw Error(fmt::format("{}/{} does not match its manifest", download.name, file.path));
    co_await Shared<DataFolder>().WriteAsync(CachePath(download.name, file.path), std::move(content));
    received += file.size;
    if (progress) progress(static_cast<float>(received) / total);
  }
  co_await Shared<DataFolder>().WriteAsync(CachePath(download.name, BundleManifest::kFileName),
                                           std::move(download.manifestText));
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
  // Its templates go with it, so that nothing builds one whose sounds and pictures are no longer there.
  const auto handle = std::make_shared<const Subscription>([folder, name] {
    if (Assets* assets = FindShared<Assets>()) assets->Unmount(folder);
    if (Templates* templates = FindShared<Templates>()) templates->ForgetScope(name);
  });
  if (std::filesystem::exists(folder / "templates") && !Shared<Templates>().HasScope(name)) {
    Shared<Templates>().AddFolder(folder / "templates", name);
  }
  mounted[name] = handle;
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
