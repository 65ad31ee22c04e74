#include <fmt/format.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <map>
#include <regex>
#include <set>

#include "bake/asset_files.h"
#include "engine/core/unicode.h"

namespace zembrel {
namespace {

std::vector<std::string> LanguageCodes() {
  std::vector<std::string> codes;
  const auto list = JsonOf(AssetFolder() / "data/languages.json");
  for (const auto& language : list.at("data")) codes.push_back(language.at("key"));
  return codes;
}

// "{0}", "{name}" and markup tags.
std::multiset<std::string> Placeholders(const std::string& text) {
  static const std::regex kPlaceholder(R"(\{[^{}]*\}|</?[a-z][^<>]*>)");
  if (text.find_first_of("{<") == std::string::npos) return {};
  return {std::sregex_token_iterator(text.begin(), text.end(), kPlaceholder), {}};
}

// The characters that the fonts of a baked chain can draw.
class FontChain {
 public:
  explicit FontChain(const nlohmann::json& chain) {
    FT_Init_FreeType(&library);
    for (const auto& entry : chain) {
      Font& font = fonts.emplace_back();
      font.skipped = entry.value("skip", font.skipped);
      const std::string file = entry.at("file");
      EXPECT_EQ(FT_New_Face(library, file.c_str(), entry.at("index"), &font.face), 0) << file;
    }
  }
  FontChain(const FontChain&) = delete;
  ~FontChain() { FT_Done_FreeType(library); }

  bool Has(char32_t character) const {
    const auto covers = [&](const auto& range) { return range.first <= character && character <= range.second; };
    return std::ranges::any_of(fonts, [&](const Font& font) {
      return std::ranges::none_of(font.skipped, covers) && FT_Get_Char_Index(font.face, character) != 0;
    });
  }

 private:
  struct Font {
    FT_Face face = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> skipped;
  };
  FT_Library library = nullptr;
  std::vector<Font> fonts;
};

TEST(Texts, EveryKeyIsInOneTableWithEveryLanguageAndTheSamePlaceholders) {
  const auto codes = LanguageCodes();
  std::map<std::string, std::string> tableOfKey;
  for (const auto& file : FilesUnder(ProjectFolder() / "assets/lang", ".json")) {
    const auto table = JsonOf(file);
    for (const auto& [key, texts] : table.items()) {
      const std::string where = fmt::format("{}: \"{}\" ", file.filename().string(), key);
      const auto [first, isNew] = tableOfKey.emplace(key, file.filename());
      EXPECT_TRUE(isNew) << where << "is also in " << first->second;
      for (const std::string& code : codes) {
        const std::string text = texts.value(code, "");
        EXPECT_FALSE(text.empty()) << where << "is missing in " << code;
        EXPECT_EQ(Placeholders(text), Placeholders(texts.at("EN"))) << where << "differs in " << code;
      }
    }
  }
}

// A language speaks to the player in one way throughout, the mini-games' and the boot's texts included: French in the
// familiar form, Russian in the polite one, in its pronouns and in what it asks the player to do. A text that speaks to
// the player and a friend together says "vous" as French must.
TEST(Texts, EachLanguageAddressesThePlayerInOneWay) {
  const std::set<std::string> kToTwo = {"cardNotFriends"};
  // Words as written in lower case, so that one at the start of a sentence or in capitals is found as well.
  const std::map<std::string, std::set<std::string>> kOtherWay = {
      {"FR", {"vous", "votre", "vos"}},
      {"RU", {"ты",     "тебе",   "тебя",   "тобой",  "твой",     "твоя",      "твоё",     "твое",   "твои",
              "твою",   "твоего", "твоей",  "твоему", "твоим",    "твоём",     "твоих",    "твоими", "введи",
              "выбери", "нажми",  "собери", "набери", "расскажи", "используй", "попробуй", "возьми", "побеждай"}}};
  // A French order to "vous" ends in -ez, as "Touchez" does; these words do so and are none.
  const std::set<std::string> kNotAnOrder = {"chez", "assez", "nez"};
  std::vector<std::filesystem::path> files = FilesUnder(ProjectFolder() / "assets/lang", ".json");
  for (const auto& bundle : std::filesystem::directory_iterator(ProjectFolder() / "assets/bundles")) {
    if (std::filesystem::is_directory(bundle.path() / "lang")) {
      std::ranges::copy(FilesUnder(bundle.path() / "lang", ".json"), std::back_inserter(files));
    }
  }
  std::vector<std::pair<std::string, nlohmann::json>> tables;
  for (const auto& file : files) tables.emplace_back(file.filename().string(), JsonOf(file));
  // The boot's own texts, shown before any table is loaded, hold one object of texts by key per language name.
  const auto bootTexts = JsonOf(AssetFolder() / "data/boot/AotI18N.json");
  nlohmann::json bootTable;
  for (const auto& [code, name] : {std::pair{"FR", "French"}, std::pair{"RU", "Russian"}}) {
    for (const auto& [key, text] : bootTexts.at(name).items()) bootTable[key][code] = text;
  }
  tables.emplace_back("AotI18N.json", bootTable);
  for (const auto& [name, table] : tables) {
    for (const auto& [key, texts] : table.items()) {
      if (kToTwo.contains(key)) continue;
      for (const auto& [code, words] : kOtherWay) {
        std::u32string word;
        for (const char32_t character : ToUtf32(texts.value(code, "") + " ")) {
          if (IsLetter(character)) {
            word += character;
            continue;
          }
          const std::string lower = ToLower(ToUtf8(word));
          const bool order = code == "FR" && lower.ends_with("ez") && !kNotAnOrder.contains(lower);
          EXPECT_FALSE(order || words.contains(lower)) << name << ": \"" << key << "\" in " << code;
          word.clear();
        }
      }
    }
  }
}

TEST(Texts, EveryCharacterHasAGlyph) {
  const auto chains = JsonOf(AssetFolder() / "fonts.json");
  const std::string names =
      ContentOf(AssetFolder() / "data/languages.json") + ContentOf(AssetFolder() / "data/names.json");
  for (const std::string& code : LanguageCodes()) {
    const FontChain fonts(chains.value("heavy-" + code, chains.at("heavy")));
    const auto text = ToUtf32(names + ContentOf(AssetFolder() / fmt::format("lang/localization_{}.json", code)));
    for (const char32_t character : std::set(text.begin(), text.end())) {
      EXPECT_TRUE(character == '\n' || fonts.Has(character))
          << fmt::format("{} has no glyph for {} (U+{:04X})", code, ToUtf8(character), uint32_t{character});
    }
  }
}

}  // namespace
}  // namespace zembrel
