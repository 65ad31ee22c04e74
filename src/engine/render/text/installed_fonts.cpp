/*
 * Asks Fontconfig for the machine's fonts, either those whose outlines cover one character or all
 * of them, and copies the answer into plain values. Find ranks that list and takes the best, while
 * Files reduces it to paths. Both load the configuration through Config, which keeps it for later
 * questions.
 */
#include "engine/render/text/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string_view>

namespace zembrel {
namespace {

struct Listed {
  InstalledFont font;
  // Weight and slant keep these defaults when Fontconfig gives none.
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

std::vector<Listed> ListFonts(FcConfig* config, std::optional<char32_t> character) {
  FcPattern* pattern = FcPatternCreate();
  if (character) {
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, *character);
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcCharSetDestroy(characters);
  }
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* found = FcFontList(config, pattern, wanted);

  std::vector<Listed> fonts;
  for (int i = 0; found && i < found->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // The string belongs to `found`, so the path must copy it before the set is destroyed below.
    Listed& listed = fonts.emplace_back(InstalledFont{reinterpret_cast<const char*>(file)});
    FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &listed.font.index);
    FcPatternGetInteger(found->fonts[i], FC_WEIGHT, 0, &listed.weight);
    FcPatternGetInteger(found->fonts[i], FC_SLANT, 0, &listed.slant);
  }
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return fonts;
}

}  // namespace

FcConfig* InstalledFonts::Config() {
  if (!config) config.reset(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  return config.get();
}

std::optional<InstalledFont> InstalledFonts::Find(char32_t character) {
  const std::vector<Listed> fonts = ListFonts(Config(), character);
  if (fonts.empty()) return std::nullopt;
  const auto unlikeness = [](const Listed& listed) {
    const bool sans = listed.font.file.filename().string().find("Sans") != std::string::npos;
    // Compared from left to right: upright first, then "Sans" in the file's name, then nearness to
    // bold. Black, at 210, is 10 from bold's 200 and so beats regular, at 80. The path settles
    // ties between files.
    return std::tuple(listed.slant, !sans, std::abs(listed.weight - FC_WEIGHT_BOLD), listed.font.file);
  };
  return std::ranges::min(fonts, {}, unlikeness).font;
}

std::vector<std::filesystem::path> InstalledFonts::Files() {
  std::vector<std::filesystem::path> files;
  for (const Listed& listed : ListFonts(Config(), std::nullopt)) files.push_back(listed.font.file);
  std::ranges::sort(files);
  // A collection is listed once for each face, so its path repeats. `unique` drops only
  // neighbours, which is why the sort comes first.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

}  // namespace zembrel
