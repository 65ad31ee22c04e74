#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/assets/loaded_asset.h"
#include "services/localization/localization_dictionary.h"

namespace zembrel::minigames {

// A game's texts, one JSON object of key to text per language, in files named "localization_<language>.json" that a
// game's bundle carries. Read-only: saving it fails.
class TextAssetDictionary : public services::LocalizationDictionary {
 public:
  static void Describe(Fields<TextAssetDictionary>& f);

  // Addresses of the language files ("bundle:path"); of two with the same name, the first counts.
  std::vector<std::string> textAssets;

  // The languages that `textAssets` offers, in their order.
  std::vector<std::string> Languages() const;

 protected:
  Task<std::string> LoadLanguageAsync(std::string language, Progress progress, CancellationToken token) override;
  void UnloadLanguage(const std::string& language) override;
  Table Deserialize(const std::string& content) const override;

 private:
  std::map<std::string, services::LoadedAsset> loadedAssets;
};

}  // namespace zembrel::minigames
