#include "launch/boot_road.h"

#include <string_view>
#include <utility>

#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "frame/i18n.h"
#include "frame/panel_stack_bridge.h"
#include "services/localization/localization.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"

namespace zembrel::launch {
namespace {

// This build's language codes and the names by which the frame and the boot know the same languages.
constexpr std::pair<std::string_view, std::string_view> kFrameLanguages[] = {
    {"EN", "English"}, {"ES", "Spanish"},  {"DE", "German"},  {"FR", "French"},
    {"RU", "Russian"}, {"JA", "Japanese"}, {"ZH", "Chinese"}, {"AR", "Arabic"},
};

struct FrameLanguageWatch {
  Subscription watch;
};

void FollowTheGamesLanguage() {
  const Ref<services::LocalizationDictionary> dictionary = services::Localization::Instance().Dictionary();
  if (!dictionary) return;
  const std::string& code = dictionary->CurrentLanguage().Get();
  for (const auto& [gameCode, name] : kFrameLanguages) {
    if (gameCode != code) continue;
    // Kept for the boot's texts and for the frame's next start; a running frame changes at once.
    Shared<StoredSettings>().SetString(Shared<roads::StartScene>().langTypeKey, std::string(name));
    if (frame::I18N::IsRefreshed() && frame::I18N::CurrLang() != name) frame::I18N::ChangeLanguage(std::string(name));
  }
}

}  // namespace

void PrepareBootRoad() {
  // The frame's texts and the boot's own speak the language of this build's texts, whenever those change.
  Shared<FrameLanguageWatch>().watch =
      services::Localization::Instance().TextsChanged().Subscribe([] { FollowTheGamesLanguage(); });
  constexpr auto kAssembly = "MyGame";
  constexpr auto kClass = "GameUtils";
  constexpr auto kMethod = "RegCrossToFrame";
  if (roads::HasStatic(kAssembly, kClass, kMethod)) return;
  roads::RegisterStaticCall(kAssembly, kClass, kMethod, [] { frame::RegisterPanelStackCallbacks(); });
}

}  // namespace zembrel::launch
