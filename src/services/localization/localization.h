#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "services/localization/localization_dictionary.h"

namespace zembrel::services {

// The game's dictionary, for code that has no other way to it.
class Localization {
 public:
  static Localization& Instance();

  // Empty until start-up has set it.
  Ref<LocalizationDictionary> Dictionary() const { return dictionary; }
  // Labels that show a key follow this dictionary from now on.
  void SetDictionary(Ref<LocalizationDictionary> value);

  // The key's text in logical order; the key itself when there is none.
  std::string operator[](std::string_view key) const { return dictionary ? (*dictionary)[key] : std::string(key); }

  // The stored setting "Localization", for a mini-game's own choice. The host game keeps its own in the save record.
  const std::string& Language();
  // Stores the choice and starts loading it; `Changed` follows.
  void SetLanguage(std::string value);
  Observable<> Changed() const { return changed; }
  // Raised whenever the texts have been replaced, by whomever.
  Observable<> TextsChanged() const { return textsChanged; }

 private:
  Task<> Load(std::string code);

  Ref<LocalizationDictionary> dictionary;
  std::string language;
  // The language whose load has begun and not yet ended.
  std::string loading;
  // The choice whose load failed, which an earlier choice's texts arriving after it do not load again.
  std::string failed;
  Subject<> changed;
  Subject<> textsChanged;
  Subscription languageWatch;
};

// Replaces {0}, {1} ... by the arguments, leaving out of them the characters that open or close a run of another
// direction, which would turn the rest of the sentence round. Any other brace is ordinary text.
std::string FormatText(std::string_view format, const std::vector<std::string>& args);

// The key's text, filled in and ready for a label in any language. A missing key is reported as a fault.
std::string Tr(std::string_view key, const std::vector<std::string>& args = {});

template <class First, class... Rest>
  requires(!std::is_same_v<First, std::vector<std::string>>)
std::string Tr(std::string_view key, const First& first, const Rest&... rest) {
  return Tr(key, std::vector<std::string>{fmt::to_string(first), fmt::to_string(rest)...});
}

}  // namespace zembrel::services
