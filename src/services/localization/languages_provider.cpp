#include "services/localization/languages_provider.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(SerializedLanguagesProvider);

void Language::Describe(Fields<Language>& f) {
  f.Add("localizedName", &Language::localizedName).Add("keyName", &Language::keyName);
}

Task<std::vector<Language>> LanguagesProvider::GetLanguagesAsync() {
  if (!loaded) loaded = co_await LoadLanguagesAsync();
  co_return *loaded;
}

void SerializedLanguagesProvider::Describe(Fields<SerializedLanguagesProvider>& f) {
  f.Add("languages", &SerializedLanguagesProvider::languages);
}

}  // namespace zembrel::services
