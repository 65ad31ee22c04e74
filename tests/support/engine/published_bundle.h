#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zembrel::test {

// The SHA-256 digest of these bytes in lower-case hex, as a manifest lists it.
std::string Sha256Hex(std::string_view bytes);

// Puts a bundle into a content folder as the realtime service serves it: its files and a manifest of their sizes and
// SHA-256 digests.
void PublishBundle(const std::filesystem::path& contentFolder, const std::string& bundle,
                   const std::map<std::string, std::string>& files);

}  // namespace zembrel::test
