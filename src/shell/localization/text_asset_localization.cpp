/*
 * Supplies the localization services with texts and with the list of languages, both read from the
 * game's assets. The dictionary maps file names to paths on its first load, and later loads look
 * the language up in that map.
 */
#include "shell/localization/text_asset_localization.h"

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/shared.h"
#include "engine/host/files.h"

namespace zembrel::shell {

ZEMBREL_COMPONENT(LocalizationDictionaryEx);
ZEMBREL_COMPONENT(LanguagesProviderEx);

Task<std::string> LocalizationDictionaryEx::LoadLanguageAsync(std::string language, Progress, CancellationToken) {
  // A listing that found nothing leaves the map empty, so the next load lists the folder again.
  if (textAssets.empty()) {
    for (const std::string& path : Shared<Assets>().List("lang")) {
      // The stem drops folder and extension: "lang/localization_EN.json" is stored as
      // "localization_EN", the name that the lookup below builds from "EN".
      textAssets[std::filesystem::path(path).stem().string()] = Shared<Assets>().PathOf(path);
    }
  }
  const auto asset = textAssets.find("localization_" + language);
  const auto text = asset == textAssets.end() ? std::nullopt : ReadFileIfPresent(asset->second);
  if (!text) throw KeyNotFound("There are no texts for the language \"" + language + "\"");
  co_return *text;
}

LocalizationDictionaryEx::Table LocalizationDictionaryEx::Deserialize(const std::string& content) const {
  // Not the ordered kind, which takes quadratic time to read a large object.
  return nlohmann::json::parse(content).get<Table>();
}

void LanguagesProviderEx::Describe(Fields<LanguagesProviderEx>& f) { f.Add(FIELD(uiLanguagesText)); }

Task<std::vector<services::Language>> LanguagesProviderEx::LoadLanguagesAsync() {
  const auto list = Shared<Assets>().ReadJson(uiLanguagesText);
  std::vector<services::Language> languages;
  // A missing member throws, so one incomplete entry fails the whole list.
  for (const auto& entry : list.at("data")) languages.push_back({entry.at("displayName"), entry.at("key")});
  co_return languages;
}

}  // namespace zembrel::shell
