#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel::services {

struct Language {
  static void Describe(Fields<Language>& f);

  std::string localizedName;  // As its own speakers write it, in logical order.
  std::string keyName;        // The code that the dictionary loads.
};

// The languages that a player can choose from.
class LanguagesProvider : public Component {
 public:
  // Loaded once.
  Task<std::vector<Language>> GetLanguagesAsync();

 protected:
  virtual Task<std::vector<Language>> LoadLanguagesAsync() = 0;

 private:
  std::optional<std::vector<Language>> loaded;
};

// A list that is written in the template.
class SerializedLanguagesProvider : public LanguagesProvider {
 public:
  static void Describe(Fields<SerializedLanguagesProvider>& f);

 private:
  Task<std::vector<Language>> LoadLanguagesAsync() override { return FromResult(languages); }

  std::vector<Language> languages;
};

}  // namespace zembrel::services
