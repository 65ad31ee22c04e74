#include "platform/bundles/bundle_manifest.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/core/unicode.h"

namespace zembrel::platform {
namespace {

bool StaysInFolder(const std::string& path) {
  const auto isPlainName = [](const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
  };
  return std::ranges::all_of(Split(path, '/'), isPlainName);
}

// Why the files cannot all be kept in one folder, if they cannot.
std::optional<std::string> Collision(const std::vector<BundleManifest::File>& files) {
  std::map<std::string_view, const BundleManifest::File*> byPath;
  for (const BundleManifest::File& file : files) {
    const auto [listed, isNew] = byPath.emplace(file.path, &file);
    if (!isNew && (listed->second->size != file.size || listed->second->sha256 != file.sha256)) {
      return file.path + " is listed twice, with other contents";
    }
  }
  for (const BundleManifest::File& file : files) {
    if (file.path == BundleManifest::kFileName || file.path.starts_with(std::string(BundleManifest::kFileName) + "/")) {
      return file.path + " takes the manifest's place";
    }
    for (std::size_t slash = file.path.find('/'); slash != std::string::npos; slash = file.path.find('/', slash + 1)) {
      if (byPath.contains(std::string_view(file.path).substr(0, slash))) {
        return fmt::format("{} is a file and the folder of {}", file.path.substr(0, slash), file.path);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool BundleManifest::File::Matches(std::string_view content) const {
  if (content.size() != size) return false;
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(content.data()), content.size());
  return fmt::format("{:02x}", fmt::join(digest, "")) == sha256;
}

bool BundleManifest::File::MatchesFile(const std::filesystem::path& file) const {
  std::error_code missing;
  if (std::filesystem::file_size(file, missing) != size || missing) return false;
  std::ifstream in(file, std::ios::binary);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // Small enough to come from the heap's free pages: a larger one was mapped and zeroed afresh at every check.
  std::vector<char> buffer(64 << 10);
  std::uint64_t read = 0;
  while (in.read(buffer.data(), std::ssize(buffer)) || in.gcount() > 0) {
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                              static_cast<unsigned long long>(in.gcount()));
    read += static_cast<std::uint64_t>(in.gcount());
  }
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256_final(&state, digest.data());
  return read == size && fmt::format("{:02x}", fmt::join(digest, "")) == sha256;
}

void BundleManifest::File::ClearTheWayIn(const std::filesystem::path& folder) const {
  namespace fs = std::filesystem;
  std::error_code error;
  // What cannot be removed makes the write fail, with its reason.
  const auto remove = [&](const fs::path& at, bool isLink) {
    isLink ? fs::remove(at, error) : fs::remove_all(at, error);
    if (!error) LogWarning("{} stood where a file or folder of a bundle goes, and is removed", at.string());
  };
  // The bundle's folder may lead elsewhere, as the player may have put the cache on another disk.
  const fs::file_status own = fs::status(folder, error);
  if (!fs::exists(own)) return;
  if (!fs::is_directory(own)) return remove(folder, fs::is_symlink(fs::symlink_status(folder, error)));
  // Nothing beyond a link in the bundle's folder is removed, as it may lead to the player's own files: the first link
  // on the way gives way instead, and what it leads to is kept. A link in the file's own place is the writer's to
  // replace.
  std::optional<fs::path> firstLink;
  fs::path at = folder;
  const std::vector<std::string> names = Split(path, '/');
  for (std::size_t index = 0; index < names.size(); ++index) {
    at /= names[index];
    if (!firstLink && fs::is_symlink(fs::symlink_status(at, error))) firstLink = at;
    const fs::file_status status = fs::status(at, error);
    if (!fs::exists(status)) return;
    const bool isLast = index + 1 == names.size();
    if (isLast ? !fs::is_directory(status) : fs::is_directory(status)) continue;
    if (isLast && firstLink == at) return;
    return remove(firstLink.value_or(at), firstLink.has_value());
  }
}

BundleManifest BundleManifest::Parse(std::string_view json) {
  BundleManifest manifest;
  try {
    if (NestsTooDeeply(json)) throw Error("The bundle's manifest is damaged: it nests too deeply");
    const auto root = nlohmann::ordered_json::parse(json);
    const auto& version = root.at("version");
    manifest.version = version.is_string() ? version.get<std::string>() : version.dump();
    for (const auto& file : root.at("files")) {
      if (!file.at("size").is_number_unsigned()) throw Error("The bundle's manifest is damaged: a file has no size");
      manifest.files.push_back({file.at("path"), file.at("size"), file.at("sha256")});
    }
  } catch (const nlohmann::ordered_json::exception& error) {
    throw Error(fmt::format("The bundle's manifest is damaged: {}", error.what()));
  }
  for (const File& file : manifest.files) {
    if (!StaysInFolder(file.path)) throw Error("The bundle's manifest names a file outside its folder: " + file.path);
  }
  if (const auto collision = Collision(manifest.files)) throw Error("The bundle's manifest is damaged: " + *collision);
  // A file listed twice alike is one file, fetched and counted once: two fetches at once into one place would clash.
  std::set<std::string> listed;
  std::erase_if(manifest.files, [&listed](const File& file) { return !listed.insert(file.path).second; });
  // Sizes are added up to judge the room a download takes, and each is fetched as a signed count of bytes: sizes
  // that would wrap round there would let a download past the room kept free.
  std::uint64_t total = 0;
  for (const File& file : manifest.files) {
    if (file.size > kMostBytes - total) throw Error("The bundle's manifest is damaged: its files are too large");
    total += file.size;
  }
  return manifest;
}

}  // namespace zembrel::platform
