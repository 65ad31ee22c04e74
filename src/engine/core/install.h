#pragma once

#include <filesystem>
#include <string_view>

namespace zembrel {

// "0.1.0".
std::string_view AppVersion();

// The folder that holds the running program.
std::filesystem::path ProgramFolder();
// The baked assets, which lie beside that folder.
std::filesystem::path AssetFolder();

}  // namespace zembrel
