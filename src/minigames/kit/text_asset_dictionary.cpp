/*
 * Serves the texts of each language from a list of asset addresses. The language is read out of an
 * address's file name, both to list what is offered and to find the file to load. The loaded asset
 * is held under its language until UnloadLanguage, while its text goes back as a string that
 * Deserialize can turn into a table.
 */
#include "minigames/kit/text_asset_dictionary.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/scene/names.h"

namespace zembrel::minigames {
namespace {

constexpr std::string_view kPrefix = "localization_";

// "droviq:lang/localization_DE.json" and "bundles/droviq/lang/droviq.localization_DE.json" -> "localization_DE"
std::string AssetName(std::string_view address) {
  // Without this cut, an address with no folder, such as "droviq:localization_DE.json", would keep
  // "droviq:" in its stem and miss the prefix.
  if (const auto colon = address.find(':'); colon != std::string_view::npos) address.remove_prefix(colon + 1);
  return std::string(SplitQualifiedName(std::filesystem::path(address).stem().string()).name);
}

}  // namespace

ZEMBREL_COMPONENT(TextAssetDictionary);

void TextAssetDictionary::Describe(Fields<TextAssetDictionary>& f) {
  f.Base<LocalizationDictionary>().Add(FIELD(textAssets));
}

std::vector<std::string> TextAssetDictionary::Languages() const {
  std::vector<std::string> languages;
  for (const std::string& address : textAssets) {
    const std::string name = AssetName(address);
    if (name.starts_with(kPrefix)) languages.push_back(name.substr(kPrefix.size()));
  }
  return languages;
}

Task<std::string> TextAssetDictionary::LoadLanguageAsync(std::string language, Progress, CancellationToken) {
  const std::string wanted = std::string(kPrefix) + language;
  for (const std::string& address : textAssets) {
    if (AssetName(address) != wanted) continue;
    services::LoadedAsset asset = co_await services::LoadedAsset::LoadAsync(address);
    std::string text = asset.As<std::string>();
    // The text is a string of its own, taken before the asset is moved away; loading a language
    // again replaces the asset held for it.
    loadedAssets.insert_or_assign(language, std::move(asset));
    co_return text;
  }
  throw KeyNotFound(fmt::format("No texts for the language {} among {} files", language, textAssets.size()));
}

void TextAssetDictionary::UnloadLanguage(const std::string& language) { loadedAssets.erase(language); }

TextAssetDictionary::Table TextAssetDictionary::Deserialize(const std::string& content) const {
  const nlohmann::json parsed = nlohmann::json::parse(content);
  // An array or a bare number is valid JSON too, so parse alone would let it through.
  if (!parsed.is_object()) throw InvalidArgument("A language file must hold one object of key to text");
  Table table;
  for (const auto& [key, text] : parsed.items()) {
    // One value of another type, such as a nested object, rejects the whole file instead of
    // dropping its key.
    if (!text.is_string()) throw InvalidArgument(fmt::format("The text of \"{}\" is not a string", key));
    table.emplace(key, text.get<std::string>());
  }
  return table;
}

}  // namespace zembrel::minigames
