#include <gtest/gtest.h>

#include <set>

#include "bake/asset_files.h"

// Finds names that are written out in templates and code, also on paths that no journey takes. A name that is put
// together at run time is reported when it is asked for, which fails the test that asked.
namespace zembrel {
namespace {

using Names = std::set<std::string>;

struct Baked {
  Names sprites;
  Names sounds;
  Names texts;
};

Baked ReadBakedNames() {
  Baked baked;
  for (const auto& file : FilesUnder(AssetFolder(), ".wav")) baked.sounds.insert(file.stem());
  for (const auto& file : FilesUnder(AssetFolder(), ".json")) {
    const bool isIndex = file.filename() == "sprites.json";
    const std::string name = file.filename().string();
    const bool isTexts = name == "localization_EN.json" || name.ends_with(".localization_EN.json");
    if (!isIndex && !isTexts) continue;
    const nlohmann::json table = isIndex ? JsonOf(file).at("sprites") : JsonOf(file);
    for (const auto& entry : table.items()) (isIndex ? baked.sprites : baked.texts).insert(entry.key());
  }
  return baked;
}

// `opening` runs up to where a name starts. Only whole, literal names count.
struct Use {
  std::string_view opening;
  const Names& known;
};

void ExpectKnown(const std::filesystem::path& file, const std::vector<Use>& uses) {
  const std::string text = ContentOf(file);
  for (const auto& [opening, known] : uses) {
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
      const size_t start = at + opening.size();
      const size_t end = text.find('"', start);
      const std::string name = text.substr(start, end - start);
      const bool isJoined = text.compare(end + 1, 2, " +") == 0 || name.find('$') != std::string::npos;
      if (name.empty() || name.starts_with('@') || isJoined) continue;
      EXPECT_TRUE(known.contains(name)) << file.string() << ':' << 1 + std::count(&text[0], &text[at], '\n')
                                        << " asks for \"" << name << "\", which does not exist";
    }
  }
}

TEST(Names, EverySpriteSoundAndTextThatIsAskedForExists) {
  const Baked baked = ReadBakedNames();
  for (const auto& file : FilesUnder(ProjectFolder() / "assets", ".xml")) {
    ExpectKnown(file, {{" sprite=\"", baked.sprites},
                       {" sound=\"", baked.sounds},
                       {" soundLogicName=\"", baked.sounds},
                       {"=\"@", baked.texts}});
  }
  for (const auto& file : FilesUnder(ProjectFolder() / "src", ".cpp")) {
    ExpectKnown(file, {{"SetSprite(\"", baked.sprites},
                       {"GetSprite(\"", baked.sprites},
                       {"GetIcon(\"", baked.sprites},
                       {"GetUIIcon(\"", baked.sprites},
                       {"PlaySfx(\"", baked.sounds},
                       {"LoopBGM(\"", baked.sounds},
                       {"SetTextKey(\"", baked.texts},
                       {"Tr(\"", baked.texts}});
  }
}

}  // namespace
}  // namespace zembrel
