#pragma once

#include <filesystem>

#include "services/localization/languages_provider.h"
#include "services/localization/localization_dictionary.h"

namespace zembrel::shell {

// Reads lang/localization_<code>.json, a flat object of texts. It keeps to the files that it found on its first load,
// so a bundle that is mounted later, with texts of its own, does not replace them.
class LocalizationDictionaryEx : public services::LocalizationDictionary {
 private:
  Task<std::string> LoadLanguageAsync(std::string language, Progress progress, CancellationToken token) override;
  Table Deserialize(const std::string& content) const override;

  std::map<std::string, std::filesystem::path> textAssets;  // By name.
};

// Reads {"data": [{"key": "EN", "displayName": "English"}, ...]} from the asset named by `uiLanguagesText`.
class LanguagesProviderEx : public services::LanguagesProvider {
 public:
  static void Describe(Fields<LanguagesProviderEx>& f);

 private:
  Task<std::vector<services::Language>> LoadLanguagesAsync() override;

  std::string uiLanguagesText;
};

using TextAssetLanguagesProvider = LanguagesProviderEx;

}  // namespace zembrel::shell
