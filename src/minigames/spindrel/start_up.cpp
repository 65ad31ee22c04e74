#include "minigames/spindrel/start_up.h"

#include <nlohmann/json.hpp>

#include "engine/canvas/button.h"
#include "engine/canvas/toggle.h"
#include "engine/core/log.h"
#include "services/assets/loaded_asset.h"
#include "services/localization/localization.h"

namespace zembrel::spindrel {
namespace {

constexpr const char* kBundle = "spindrel";

void MergeTextsNow() {
  const Ref<services::LocalizationDictionary> dictionary = services::Localization::Instance().Dictionary();
  if (!dictionary) return;
  const std::string language = dictionary->CurrentLanguage().Get();
  const std::string address = fmt::format("{}:lang/localization_{}.json", kBundle, language);
  const std::string texts = services::LoadedAsset::Load(address).As<std::string>();
  if (texts.empty()) return LogWarning("The tower-drop game has no texts in {}", language);
  const auto table = nlohmann::json::parse(texts);
  for (const auto& [key, text] : table.items()) dictionary->Set(key, text.get<std::string>());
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
