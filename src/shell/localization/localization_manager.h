#pragma once

#include "services/assets/asset_ref.h"
#include "services/localization/languages_provider.h"
#include "services/localization/localization.h"

namespace zembrel {
class Text;
}

namespace zembrel::shell {

// Loads the player's language: `Provided<LocalizationManager>()`. To show a text, write text="@key" in the template,
// or call `Text::SetTextKey` or `services::Tr(key, args...)`.
class LocalizationManager : public Component {
 public:
  static void Describe(Fields<LocalizationManager>& f);

  // The save record's language, else the device's if the game has it, else English. The choice goes into the record.
  Task<> InitAsync();

  Ref<services::LocalizationDictionary> ld;
  Ref<services::LanguagesProvider> lp;

 private:
  Task<> SetLanguage();
  Task<std::string> DeviceLanguage();

  services::AssetRef localizationDic;  // Where `ld` comes from, unless the template sets it.
};

// Starts and registers the manager below it, first making one if there is none.
class LocalizationManagerProxy : public Component {
 public:
  static void Describe(Fields<LocalizationManagerProxy>& f);

  Task<> InitAsync();

 private:
  services::AssetRef localizationManager;
};

// Puts labels that were given Arabic in logical order into display order, once, five frames after it starts.
class ArabicTextFixer : public Component {
 public:
  static void Describe(Fields<ArabicTextFixer>& f);

 private:
  void OnFirstFrame() override { Fix().Forget(); }
  Task<> Fix();

  std::vector<Ref<Text>> textList;
};

}  // namespace zembrel::shell
