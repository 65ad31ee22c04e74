/*
 * Chooses and loads the language at start-up and makes the texts available to the rest of the
 * game. The proxy finds or creates the manager, awaits its InitAsync and only then provides it.
 * InitAsync needs the dictionary before SetLanguage can load a language into it. A separate
 * component reverses Arabic labels a few frames after it starts.
 */
#include "shell/localization/localization_manager.h"

#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/device.h"
#include "engine/scene/scene.h"
#include "services/text/arabic_reverser.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::shell {
namespace {

constexpr auto kDefaultLanguage = "EN";
constexpr int kFramesBeforeArabicFix = 5;

}  // namespace

ZEMBREL_COMPONENT(LocalizationManager);
ZEMBREL_COMPONENT(LocalizationManagerProxy);
ZEMBREL_COMPONENT(ArabicTextFixer);

void LocalizationManager::Describe(Fields<LocalizationManager>& f) {
  f.Add(FIELD(localizationDic));
  f.Add(FIELD(ld));
  f.Add(FIELD(lp));
}

Task<> LocalizationManager::InitAsync() {
  if (!ld) ld = co_await localizationDic.AsyncLoad<Ref<services::LocalizationDictionary>>();
  if (!ld) throw Error("The game's texts could not be loaded");
  co_await SetLanguage();
  // Set only after a language has loaded, so that lookups do not meet a dictionary without texts.
  services::Localization::Instance().SetDictionary(ld);
  LogInfo("LocalizationManager init successfully");
}

Task<> LocalizationManager::SetLanguage() {
  // A reference into the record, so the assignments below change the record itself.
  std::string& language = Provided<GameConfigDao>().language;
  if (language.empty()) language = co_await DeviceLanguage();
  try {
    co_return co_await ld->LoadAsync(language);
  } catch (const std::exception& error) {
    LogWarning("{}; using {}", error.what(), kDefaultLanguage);
  }
  // This stands after the handler because co_await is not allowed inside a catch block. If the
  // default language fails to load too, the exception leaves InitAsync.
  language = kDefaultLanguage;
  co_await ld->LoadAsync(language);
}

Task<std::string> LocalizationManager::DeviceLanguage() {
  const std::string code = ToUpper(Shared<Device>().Language());
  const auto languages = co_await lp->GetLanguagesAsync();
  // Keys are compared exactly, hence the upper case above: a device set to "fr" gives "FR", which
  // is used if the list has that key, and "EN" if not.
  co_return std::ranges::count(languages, code, &services::Language::keyName) > 0 ? code : kDefaultLanguage;
}

void LocalizationManagerProxy::Describe(Fields<LocalizationManagerProxy>& f) { f.Add(FIELD(localizationManager)); }

Task<> LocalizationManagerProxy::InitAsync() {
  auto manager = GetObject().GetInChildren<LocalizationManager>();
  if (!manager) manager = Instantiate(co_await localizationManager.AsyncLoad<Ref<LocalizationManager>>(), GetObject());
  co_await manager->InitAsync();
  Provide(manager);
}

void ArabicTextFixer::Describe(Fields<ArabicTextFixer>& f) { f.Add(FIELD(textList)); }

Task<> ArabicTextFixer::Fix() {
  co_await DelayFrames(kFramesBeforeArabicFix, DestroyToken());
  for (const Ref<Text>& label : textList) {
    // A key's text is in display order already.
    if (label->TextKey().empty()) label->SetText(Shared<services::OrvikArabicReverser>().Reverse(label->GetText()));
  }
}

}  // namespace zembrel::shell
