#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zembrel::platform {

// The list of a bundle's files.
struct BundleManifest {
  struct File {
    // Whether these bytes have the listed size and digest.
    bool Matches(std::string_view content) const;
    // The same of a file, read a piece at a time; false when there is no such file.
    bool MatchesFile(const std::filesystem::path& file) const;
    // Removes what stands in `folder`, the bundle's own, where this file or one of its folders goes, as an earlier
    // version of the bundle may have left it: a folder in the file's place, or a file in the place of one of its
    // folders or of `folder` itself, which no write could replace.
    void ClearTheWayIn(const std::filesystem::path& folder) const;

    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
  };

  static constexpr auto kFileName = "manifest.json";
  // What all the files of a bundle may hold together.
  static constexpr std::uint64_t kMostBytes = std::numeric_limits<std::int64_t>::max();

  // The text comes from the network. Throws an `Error` if it is no manifest, a path in it leaves the bundle's
  // folder, two of its files cannot both be kept (one in the folder of the other, one path twice with other
  // contents, or a file in the manifest's own place), or its files hold more than kMostBytes together. A file listed
  // twice alike is kept once.
  static BundleManifest Parse(std::string_view json);

  std::string version;
  std::vector<File> files;
};

}  // namespace zembrel::platform
