#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace zembrel {

struct InstalledFont {
  std::filesystem::path file;
  int index = 0;
};

// A bold sans-serif face on this machine that has the character.
std::optional<InstalledFont> FindInstalledFont(char32_t character);

// Every font file on this machine, each once.
std::vector<std::filesystem::path> InstalledFontFiles();

}  // namespace zembrel
