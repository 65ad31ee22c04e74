#pragma once

#include <cstdint>
#include <filesystem>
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

    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
  };

  static constexpr auto kFileName = "manifest.json";

  // The text comes from the network. Throws an `Error` if it is no manifest, or a path in it leaves the bundle's
  // folder.
  static BundleManifest Parse(std::string_view json);

  std::string version;
  std::vector<File> files;
};

}  // namespace zembrel::platform
