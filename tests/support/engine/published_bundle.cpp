/*
 * Writes a bundle's files under the content folder while gathering their paths, sizes and digests
 * into one JSON object, which goes out last as the manifest.
 */
#include "support/engine/published_bundle.h"

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>

#include "engine/host/files.h"

namespace zembrel::test {

std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Each byte is padded to two digits, so 0x0a gives "0a" and a digest is always 64 characters
  // long.
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

void PublishBundle(const std::filesystem::path& contentFolder, const std::string& bundle,
                   const std::map<std::string, std::string>& files) {
  nlohmann::ordered_json manifest = {{"version", "1"}, {"files", nlohmann::ordered_json::array()}};
  for (const auto& [path, text] : files) {
    manifest["files"].push_back({{"path", path}, {"size", text.size()}, {"sha256", Sha256Hex(text)}});
    ReplaceFile(contentFolder / bundle / path, text);
  }
  // Written after the files it lists, so a manifest in place never names a file that is still to
  // be written.
  ReplaceFile(contentFolder / bundle / "manifest.json", manifest.dump());
}

}  // namespace zembrel::test
