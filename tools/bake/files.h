#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zembrel::bake {

namespace fs = std::filesystem;

// A fault in a source. The message starts with the file, and the line where there is one.
struct SourceError : std::runtime_error {
  SourceError(std::string_view where, std::string_view what);
};

// The contents of baked files by their path in the output folder.
using BakedFiles = std::map<std::string, std::string>;

std::string ReadFile(const fs::path& file);
nlohmann::ordered_json ReadJson(const fs::path& file);

// Replaces the file in one step, so that a running game or a second baker never reads half of it.
void WriteFile(const fs::path& file, std::string_view content);

// The files under a folder, at any depth, sorted. A missing folder has none. Hidden files are left out.
std::vector<fs::path> ListFiles(const fs::path& folder, std::string_view extension = {});

// Makes the folder hold exactly these files, touching only those that differ. Answers how many it wrote.
int MirrorInto(const fs::path& folder, const BakedFiles& files);

// SHA-256 as lower-case hex.
std::string Digest(std::string_view content);

std::vector<std::string> SplitWords(const std::string& text);

}  // namespace zembrel::bake
