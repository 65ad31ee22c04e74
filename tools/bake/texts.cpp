/*
 * Bakes two kinds of text data from JSON sources. Dictionaries start empty for the listed
 * languages, are filled table by table, and are then written out under a file name for each
 * language. Font chains are resolved through fontconfig on the baking machine, so the fonts must
 * be installed there. Faults in the sources end the bake with an error that names the file.
 */
#include "texts.h"

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace zembrel::bake {

namespace {

using Json = nlohmann::ordered_json;
using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// Gives an empty string for a null pattern or a missing property, so a failed match looks like a
// wrong family to FindFace. The pattern owns the value, hence the copy.
std::string StringOf(const Pattern& pattern, const char* property) {
  FcChar8* value = nullptr;
  if (!pattern || FcPatternGetString(pattern.get(), property, 0, &value) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(value);
}

Json FindFace(const Json& wanted, const fs::path& file) {
  const std::string family = wanted.at("family");
  const Pattern pattern(FcPatternCreate(), FcPatternDestroy);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(wanted.value("weight", 700)));
  FcDefaultSubstitute(pattern.get());
  FcResult result{};
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
  // Fontconfig answers with the nearest font it has when the family is missing, so the name must
  // be compared to notice a substitute.
  if (StringOf(match, FC_FAMILY) != family) {
    throw SourceError(file.string(), fmt::format("the font \"{}\" is not installed; ./play installs it", family));
  }
  // Which face to take within a file that holds several.
  int index = 0;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  Json face = {{"file", StringOf(match, FC_FILE)}, {"index", index}};
  if (wanted.contains("skip")) face["skip"] = wanted["skip"];
  return face;
}

}  // namespace

BakedFiles BakeDictionaries(const fs::path& folder, const fs::path& languageList, const std::string& scope) {
  const auto tables = ListFiles(folder, ".json");
  // Without tables there is no output at all, rather than an empty dictionary for each language.
  if (tables.empty()) return {};
  std::map<std::string, nlohmann::json> dictionaries;
  const Json languages = ReadJson(languageList);
  for (const Json& language : languages.at("data")) dictionaries[language.at("key")] = nlohmann::json::object();

  for (const fs::path& file : tables) {
    const Json table = ReadJson(file);
    for (const auto& [key, texts] : table.items()) {
      if (!texts.contains("EN")) throw SourceError(file.string(), fmt::format("\"{}\" has no EN text", key));
      for (auto& [code, dictionary] : dictionaries) {
        const Json& text = texts[texts.contains(code) ? code : "EN"];
        if (!text.is_string()) throw SourceError(file.string(), fmt::format("\"{}\" is not a text in {}", key, code));
        // emplace leaves a key that is already there untouched, so the order of the tables
        // decides.
        dictionary.emplace(key, text.get<std::string>());
      }
    }
  }
  const std::string prefix = scope.empty() ? "" : scope + ".";
  BakedFiles files;
  for (const auto& [code, dictionary] : dictionaries) {
    // An indent of 0 puts entries on lines of their own without leading spaces.
    files[fmt::format("lang/{}localization_{}.json", prefix, code)] = dictionary.dump(0);
  }
  return files;
}

std::string BakeFontChains(const fs::path& file) {
  const Json source = ReadJson(file);
  Json chains;
  // JSON errors, such as a face without a family, do not say which file they come from, so they
  // are thrown again with its name.
  try {
    for (const auto& [name, faces] : source.at("chains").items()) {
      for (const Json& face : faces) chains[name].push_back(FindFace(face, file));
      // Fallbacks go after the chain's own faces, so those keep their place in front.
      for (const Json& face : source.at("fallbacks")) chains[name].push_back(FindFace(face, file));
    }
  } catch (const nlohmann::json::exception& error) {
    throw SourceError(file.string(), error.what());
  }
  return chains.dump();
}

}  // namespace zembrel::bake
