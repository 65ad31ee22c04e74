#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/type_name.h"
#include "frame/json_paths.h"
#include "frame/life_cycle.h"

namespace zembrel::frame {

// Reads a configuration text into a record through `read`. False when the text does not parse. A text that nests too
// deeply to walk throws `InvalidArgument`; so may `read` itself.
bool ReadConfigText(const std::string& text, const std::function<void(const Json&)>& read);
// Reads the member `name` of a configuration text into `field` (a flag, an int, a 64-bit int, a float or a text) when
// the text has it and it is not null. A value of the wrong kind, or a number that the field cannot hold, throws, and
// so sets the whole text aside. Only the members that a record reads this way are looked at.
template <class F>
void ReadConfigMember(const Json& json, const char* name, F& field);
// A type's name without its namespaces.
std::string SimpleTypeName(const std::string& fullName);
void LogConfigLoaded(const std::string& name, bool fromText);
std::optional<std::string> ConfigOverrideText(const std::string& name);
std::optional<std::string> ConfigShippedText(const std::string& name);
void WarnConfigFailure(const std::string& message);

// A record of settings, `C`, loaded once from a JSON text and handed out until `ClearCache`. `C` has a default
// constructor and `void FromJson(const Json&)`, which fills the fields whose members the text has with
// `ReadConfigMember` and leaves the rest at their defaults. With the start scene's `useStreaming` and `useDebug` on,
// "Temp/TextData/Configs/<name>.json" in the data folder wins over the shipped text; when neither gives a record, one
// made with its defaults serves, so a configuration is always there.
template <class T, class C>
class MyConfig : public Singleton<T> {
 public:
  const std::shared_ptr<C>& GetConfig() {
    WhenUseConfig(*config);
    return config;
  }
  // The next use of the service through `Its` reads the text again into a new record.
  void ClearCache() { Singleton<T>::RefreshOnNextUse(); }
  void GenConfigFile() {}

 protected:
  virtual std::string ConfigName() const { return SimpleTypeName(TypeName(typeid(C))); }
  virtual std::string ConfigDirPathFromAsset() const { return "GameRes/UseFree/TextData/Configs"; }
  virtual void WhenConfigLoaded(C& conf) {}
  virtual void WhenUseConfig(C& conf) {}

  void Init() override {}
  void RefreshSingleton() override {
    config = nullptr;
    const std::string name = ConfigName();
    config = Load(name, ConfigOverrideText(name), false);
    if (!config) config = Load(name, ConfigShippedText(name), true);
    const bool fromText = config != nullptr;
    if (!config) {
      config = std::make_shared<C>();
      GenConfigFile();
    }
    LogConfigLoaded(name, fromText);
    WhenConfigLoaded(*config);
  }

  std::shared_ptr<C> config;

 private:
  // An override that is no JSON object is passed over quietly; a shipped text that is none says so.
  static std::shared_ptr<C> Load(const std::string& name, const std::optional<std::string>& text, bool shipped) {
    if (!text || text->empty()) return nullptr;
    auto record = std::make_shared<C>();
    try {
      if (!ReadConfigText(*text, [&](const Json& json) { record->FromJson(json); })) {
        if (shipped) WarnConfigFailure("The configuration \"" + name + "\" cannot be read: it is not a JSON object");
        return nullptr;
      }
    } catch (const std::exception& error) {
      WarnConfigFailure("The configuration \"" + name + "\" cannot be read: " + error.what());
      return nullptr;
    }
    return record;
  }
};

}  // namespace zembrel::frame
