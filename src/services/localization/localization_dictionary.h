#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/observable.h"
#include "engine/scene/component.h"

namespace zembrel::services {

// The texts of one language by key, in logical order (see `Tr` for a text that is ready to show). A subclass says
// where a language comes from.
class LocalizationDictionary : public Component {
 public:
  using Table = std::map<std::string, std::string, std::less<>>;
  using Progress = std::function<void(float)>;

  static void Describe(Fields<LocalizationDictionary>& f);

  bool IsReady() const { return dictionary.has_value(); }
  // Changes only once that language's texts are in place.
  const Property<std::string>& CurrentLanguage() const;

  // An empty code means the current language. After a failure the previous language is still loaded.
  Task<> LoadAsync(std::string language = {}, Progress progress = {}, CancellationToken token = {});
  Task<> ReloadAsync(Progress progress = {}, CancellationToken token = {});

  // The key itself when there is no such text.
  std::string operator[](std::string_view key) const;
  void Set(std::string key, std::string text);
  // The key's text, at once and after every change of language.
  Observable<std::string> GetValueObservable(std::string key);
  bool ContainsKey(std::string_view key) const { return dictionary && dictionary->contains(key); }
  std::vector<std::string> Keys() const;
  void Save();

 protected:
  virtual Task<std::string> LoadLanguageAsync(std::string language, Progress progress, CancellationToken token) = 0;
  virtual void UnloadLanguage(const std::string& language) {}
  virtual Table Deserialize(const std::string& content) const = 0;
  // A dictionary is read-only unless its class has these two.
  virtual std::string Serialize(const Table& table) const;
  virtual void Save(const std::string& language, const std::string& content) {}

 private:
  std::string startingLanguage = "EN";
  mutable Property<std::string> currentLanguage;
  std::optional<Table> dictionary;
};

}  // namespace zembrel::services
