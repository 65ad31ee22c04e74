/*
 * Holds the texts of one language in an optional table, which a load replaces as a whole.
 * LoadAsync has the subclass fetch and parse the content, puts the table in place and only then
 * sets the current language. That order matters, because subscribers to the language look their
 * texts up again as soon as they are told.
 */
#include "services/localization/localization_dictionary.h"

#include "engine/async/observable_ops.h"

namespace zembrel::services {

void LocalizationDictionary::Describe(Fields<LocalizationDictionary>& f) {
  f.Add(FIELD_AS(startingLanguage, "currentLanguage"));
}

const Property<std::string>& LocalizationDictionary::CurrentLanguage() const {
  // A dictionary that is used as an asset gets no creation hook in which to do this.
  if (currentLanguage.Get().empty()) currentLanguage.Set(startingLanguage);
  return currentLanguage;
}

Task<> LocalizationDictionary::LoadAsync(std::string language, Progress progress, CancellationToken token) {
  if (language.empty()) language = CurrentLanguage().Get();
  // Read before the table is assigned, since IsReady is true from then on. The first load must
  // notify even if the language stays the same, as when EN is loaded over a starting EN.
  const bool wasReady = IsReady();
  dictionary = Deserialize(co_await LoadLanguageAsync(language, std::move(progress), std::move(token)));
  if (wasReady) {
    currentLanguage.Set(std::move(language));
  } else {
    // Whoever subscribed before the first load has been given bare keys.
    currentLanguage.SetAndNotify(std::move(language));
  }
}

Task<> LocalizationDictionary::ReloadAsync(Progress progress, CancellationToken token) {
  // The old table stays in place, so lookups still find their texts until LoadAsync replaces it.
  UnloadLanguage(CurrentLanguage().Get());
  return LoadAsync({}, std::move(progress), std::move(token));
}

std::string LocalizationDictionary::operator[](std::string_view key) const {
  return ContainsKey(key) ? dictionary->find(key)->second : std::string(key);
}

void LocalizationDictionary::Set(std::string key, std::string text) {
  if (!dictionary) throw InvalidOperation("No language has been loaded");
  // Tells no subscriber, and the next load replaces the whole table, this entry included.
  dictionary->insert_or_assign(std::move(key), std::move(text));
}

Observable<std::string> LocalizationDictionary::GetValueObservable(std::string key) {
  return Select(Observable<std::string>(CurrentLanguage()),
                [self = Ref(this), key = std::move(key)](const std::string&) { return (*self)[key]; });
}

std::vector<std::string> LocalizationDictionary::Keys() const {
  std::vector<std::string> keys;
  if (!dictionary) return keys;
  for (const auto& [key, text] : *dictionary) keys.push_back(key);
  return keys;
}

// Serialize runs first, so a class that does not override it throws before anything is stored.
void LocalizationDictionary::Save() { Save(CurrentLanguage().Get(), Serialize(dictionary.value_or(Table()))); }

std::string LocalizationDictionary::Serialize(const Table&) const {
  throw InvalidOperation("Saving is not implemented for this dictionary");
}

}  // namespace zembrel::services
