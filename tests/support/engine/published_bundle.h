#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace zembrel::test {

// Puts a bundle into a content folder as the realtime service serves it: its files and a manifest of their sizes and
// SHA-256 digests.
void PublishBundle(const std::filesystem::path& contentFolder, const std::string& bundle,
                   const std::map<std::string, std::string>& files);

}  // namespace zembrel::test
