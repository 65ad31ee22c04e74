/*
 * Reads, lists, writes and digests files and text for the bake. MirrorInto combines several of
 * these helpers to make a folder match a set of baked files while touching as few as it can.
 * Failures to read or write surface as exceptions that name the file.
 */
#include "files.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zembrel::bake {

SourceError::SourceError(std::string_view where, std::string_view what)
    : std::runtime_error(fmt::format("{}: {}", where, what)) {}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SourceError(file.string(), "cannot be read");
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

// The ordered type keeps object keys in the order of the file.
nlohmann::ordered_json ReadJson(const fs::path& file) {
  try {
    return nlohmann::ordered_json::parse(ReadFile(file));
  } catch (const nlohmann::json::parse_error& error) {
    throw SourceError(file.string(), error.what());
  }
}

void WriteFile(const fs::path& file, std::string_view content) {
  fs::create_directories(fs::absolute(file).parent_path());
  // The thread id keeps two threads that write the same file from sharing a draft.
  const fs::path draft = fmt::format("{}.{}.tmp", file.string(), gettid());
  std::ofstream out(draft, std::ios::binary);
  out << content;
  // Closing flushes the buffer, so a late write error shows in the check below, before the rename
  // replaces the old file.
  out.close();
  if (!out) throw std::runtime_error(fmt::format("{}: cannot be written", file.string()));
  fs::rename(draft, file);
}

std::vector<fs::path> ListFiles(const fs::path& folder, std::string_view extension) {
  std::vector<fs::path> files;
  // A missing folder counts as an empty one.
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const bool hidden = entry.path().filename().string().starts_with('.');
    const bool wanted = extension.empty() || entry.path().extension() == extension;
    if (entry.is_regular_file() && wanted && !hidden) files.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting makes results repeatable.
  std::ranges::sort(files);
  return files;
}

int MirrorInto(const fs::path& folder, const BakedFiles& files) {
  for (const fs::path& file : ListFiles(folder)) {
    if (!files.contains(file.lexically_relative(folder).generic_string())) fs::remove(file);
  }
  int written = 0;
  for (const auto& [path, content] : files) {
    const fs::path file = folder / path;
    // Equal files are left alone, which keeps their modification time and leaves them out of the
    // count.
    if (fs::exists(file) && ReadFile(file) == content) continue;
    WriteFile(file, content);
    ++written;
  }
  return written;
}

std::string Digest(std::string_view content) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest.data());
  // Two digits per byte give 64 lowercase characters.
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  // Splits at any white space; empty text gives an empty list.
  return {std::istream_iterator<std::string>(in), {}};
}

}  // namespace zembrel::bake
