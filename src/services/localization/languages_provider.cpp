/*
 * Gives callers the list of languages, which a subclass loads on first need; once a load has
 * succeeded, later calls are answered from the kept list.
 */
#include "services/localization/languages_provider.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(SerializedLanguagesProvider);

void Language::Describe(Fields<Language>& f) { f.Add(FIELD(localizedName)).Add(FIELD(keyName)); }

Task<std::vector<Language>> LanguagesProvider::GetLanguagesAsync() {
  if (!loaded) loaded = co_await LoadLanguagesAsync();
  co_return *loaded;
}

void SerializedLanguagesProvider::Describe(Fields<SerializedLanguagesProvider>& f) { f.Add(FIELD(languages)); }

}  // namespace zembrel::services
