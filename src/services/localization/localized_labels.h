#pragma once

#include <string>
#include <vector>

#include "engine/canvas/text.h"
#include "services/localization/localization.h"

// A label with a plain key of the game's dictionary needs neither of these: write text="@key".
namespace zembrel::services {

// Keeps labels in the language of a dictionary: the game's, unless it is given another.
class LocalizationBinder : public Component {
 public:
  struct Item {
    static void Describe(Fields<Item>& f) { f.Add(FIELD(text)).Add(FIELD(key), LocalizationKeyAttribute{}); }

    Ref<Text> text;
    std::string key;
  };

  static void Describe(Fields<LocalizationBinder>& f);

  // Before the first frame.
  void SetLocalizationDictionary(Ref<LocalizationDictionary> value) { localizationDictionary = value; }

 private:
  void OnFirstFrame() override;

  Ref<LocalizationDictionary> localizationDictionary;
  std::vector<Item> textItems;
};

// A label whose text has placeholders, and follows the game's language with its arguments kept.
class LocalizationText : public Text {
 public:
  static void Describe(Fields<LocalizationText>& f);

  void SetLocalizationKey(std::string key);
  void UpdateText();
  void Format(std::vector<std::string> args) { FormatByKey(localizationKey, std::move(args)); }
  // Shows that key's text from now on, and keeps the arguments, so that both follow a change of language.
  void FormatByKey(const std::string& key, std::vector<std::string> args);

 private:
  void OnFirstFrame() override;
  void Show(const std::string& format);

  std::string localizationKey;
  std::vector<std::string> formatArgs;
};

}  // namespace zembrel::services
