#include "minigames/spindrel/start_up.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "engine/canvas/button.h"
#include "engine/canvas/toggle.h"
#include "engine/core/errors.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "services/assets/loaded_asset.h"
#include "services/localization/localization.h"

namespace zembrel::spindrel {
namespace {

constexpr const char* kBundle = "spindrel";
// The language whose texts stand in for any that another language's file lacks or holds damaged.
constexpr const char* kFallbackLanguage = "EN";

using Texts = std::vector<std::pair<std::string, std::string>>;

// The bundle's texts of one language, key to text; none when it has no file for it. The file comes with the download:
// what in it is no text is left out with a warning, so that a damaged file costs the game those texts, not its start.
Texts ReadTexts(const std::string& language) {
  const std::string address = fmt::format("{}:lang/localization_{}.json", kBundle, language);
  const std::string content = services::LoadedAsset::Load(address).As<std::string>();
  if (content.empty()) return {};
  nlohmann::json table;
  try {
    table = ParseOutsideTable<nlohmann::json>(content, "The tower-drop game's file of texts " + address);
  } catch (const Error& error) {
    LogWarning("{}; its texts are left out", error.what());
    return {};
  }
  if (!table.is_object()) {
    LogWarning("The tower-drop game's file of texts {} is not one object of key to text; its texts are left out",
               address);
    return {};
  }
  Texts texts;
  for (const auto& [key, text] : table.items()) {
    if (text.is_string()) {
      texts.emplace_back(key, text.get<std::string>());
    } else {
      LogWarning("The tower-drop game's text \"{}\" in {} is no text; it is left out", key, address);
    }
  }
  return texts;
}

void MergeTextsNow() {
  const Ref<services::LocalizationDictionary> dictionary = services::Localization::Instance().Dictionary();
  if (!dictionary) return;
  const std::string language = dictionary->CurrentLanguage().Get();
  if (language != kFallbackLanguage) {
    for (const auto& [key, text] : ReadTexts(kFallbackLanguage)) dictionary->Set(key, text);
  }
  const Texts texts = ReadTexts(language);
  if (texts.empty()) LogWarning("The tower-drop game has no texts in {}", language);
  for (const auto& [key, text] : texts) dictionary->Set(key, text);
}

}  // namespace

void AddClickSounds(Object& canvas, const std::function<void(bool revive)>& play) {
  for (const Ref<Button>& button : canvas.GetAllInChildren<Button>(Inactive::Include)) {
    if (dynamic_cast<Toggle*>(button.Get())) continue;
    const bool relive = button->GetObject().Name().find("Relive") != std::string::npos;
    button->onClick.Subscribe(button.Get(), [play, relive] { play(relive); });
  }
  for (const Ref<Toggle>& toggle : canvas.GetAllInChildren<Toggle>(Inactive::Include)) {
    toggle->onValueChanged.Subscribe(toggle.Get(), [play] { play(false); });
  }
}

Subscription MergeTexts() {
  MergeTextsNow();
  return services::Localization::Instance().TextsChanged().Subscribe(MergeTextsNow);
}

}  // namespace zembrel::spindrel
