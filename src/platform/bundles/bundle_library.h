#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/async/task.h"
#include "platform/bundles/bundle_manifest.h"

namespace zembrel::platform {

// A download that would leave too little of the disk free for the player's progress.
class TooLittleRoom : public Error {
 public:
  using Error::Error;
};

// Keeps a bundle's assets findable for as long as a copy of it exists.
using BundleHandle = std::shared_ptr<const Subscription>;

// Downloadable bundles: `Shared<BundleLibrary>()`. They come from the realtime service, are checked against their
// manifests and are kept in the data folder under Bundles/<name>/. What ships with the game needs none of this.
class BundleLibrary {
 public:
  struct Download {
    std::string name;
    std::string manifestText;
    std::vector<BundleManifest::File> missing;

    std::uint64_t Size() const;
  };

  // Brings one of a bundle's files into the data folder at `destination`, checked against the manifest's size and
  // digest, so that no file need pass through memory whole.
  using FetchFile = std::function<Task<>(std::string bundle, BundleManifest::File file, std::string destination)>;
  // The bytes of a file that the FetchFile keeps from an earlier try and does not fetch again.
  using HeldBytes = std::function<std::uint64_t(const std::string& bundle, const BundleManifest::File& file)>;

  // Asks the service what the cached copy lacks. Fails when the service cannot be reached or has no such bundle.
  Task<Download> PlanDownloadAsync(std::string name);
  // `progress` runs from 0 to 1. The bundle counts as cached only once every file is on disk; after a failure the
  // next plan lists what is left. The files come whole through the realtime service, each cut at the manifest's size,
  // unless `fetch` brings them. A file that has taken too long is stopped, and the download fails once it has ended.
  // It fails too, with TooLittleRoom before a batch of files is written, if what it still adds to the disk would
  // leave less than 16 MiB free: what is still to come, less what `held` tells is kept and the cached copies that the
  // files replace, but with the copies that the batch's files are written beside.
  Task<> DownloadAsync(Download download, std::function<void(float)> progress = {}, FetchFile fetch = {},
                       HeldBytes held = {});

  // With logging on, the library says what it plans, fetches and mounts, file by file, in the log's information.
  void SetLogging(bool on) { logging = on; }
  bool Logging() const { return logging; }

  // Whether the cached copy is complete and undamaged.
  bool IsCached(const std::string& name) const;
  // Mounts the cached copy over the game's assets and templates. Throws an `Error` unless it IsCached.
  BundleHandle Acquire(const std::string& name);
  // The same, after a download if that is needed.
  Task<BundleHandle> AcquireAsync(std::string name);

 private:
  bool IsMounted(const std::string& name) const;

  std::map<std::string, std::weak_ptr<const Subscription>> mounted;
  std::set<std::string> withKnownTemplates;
  bool logging = false;
};

}  // namespace zembrel::platform
