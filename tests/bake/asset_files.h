/*
 * Gives the asset tests sorted lists of the files under a folder, and the content of a file as
 * text or as parsed JSON. Malformed JSON throws, which fails the test that asked.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/install.h"
#include "engine/host/files.h"

namespace zembrel {

// Tests run from build/<preset>/bin.
inline std::filesystem::path ProjectFolder() { return ProgramFolder().parent_path().parent_path().parent_path(); }

inline std::string ContentOf(const std::filesystem::path& file) { return ReadFileIfPresent(file).value(); }

inline nlohmann::json JsonOf(const std::filesystem::path& file) { return nlohmann::json::parse(ContentOf(file)); }

inline std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder, std::string_view extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  // The directory iterator promises no order; sorting lets each run go through the files alike.
  std::ranges::sort(files);
  return files;
}

}  // namespace zembrel
