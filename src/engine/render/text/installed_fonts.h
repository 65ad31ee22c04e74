#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct _FcConfig;

namespace zembrel {

struct InstalledFont {
  std::filesystem::path file;
  int index = 0;
};

// The fonts of this machine. Their list is read on first use.
class InstalledFonts {
 public:
  // A bold sans-serif face, if possible, that has the character.
  std::optional<InstalledFont> Find(char32_t character);
  // Every font file, each once.
  std::vector<std::filesystem::path> Files();

 private:
  _FcConfig* Config();

  std::shared_ptr<_FcConfig> config;
};

}  // namespace zembrel
