#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/async/observable.h"

namespace zembrel {

class DataFolder;

// Small values that the device remembers between runs: `Shared<StoredSettings>()`. A key holds one value of one type;
// asked for as another type it gives the fallback. The host saves changes at the end of the frame that made them.
class StoredSettings {
 public:
  // A damaged file, or a folder or the like in its place, is set aside and logged, and the settings start empty. A
  // file with a member that no setting can hold (a number out of range, a bool, a list) is copied aside as it was and
  // logged, and the settings start with its other values; the file stays until the next save replaces it. A file that
  // cannot be read for another reason (too many open files, a failing disk), or whose copy cannot be written, throws
  // that `Error`.
  explicit StoredSettings(DataFolder& folder);
  // Saves what has changed.
  ~StoredSettings();

  bool HasKey(const std::string& key) const { return values.contains(key); }
  int GetInt(const std::string& key, int fallback = 0) const { return Get(key, fallback); }
  float GetFloat(const std::string& key, float fallback = 0) const { return Get(key, fallback); }
  std::string GetString(const std::string& key, const std::string& fallback = {}) const { return Get(key, fallback); }

  void SetInt(const std::string& key, int value) { Set(key, value); }
  void SetFloat(const std::string& key, float value) { Set(key, value); }
  void SetString(const std::string& key, std::string value) { Set(key, std::move(value)); }
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Starts writing the file now, if anything has changed. The host saves every frame. What the disk refuses the folder
  // writes again until it is taken, where nothing changes any more too.
  void Save();
  // True from a write that the disk refused until one that it took, a frame or so after each.
  const Property<bool>& IsSaveFailing() const { return *saveFailing; }

 private:
  using Value = std::variant<int, float, std::string>;

  template <class T>
  T Get(const std::string& key, const T& fallback) const {
    const auto found = values.find(key);
    const T* value = found == values.end() ? nullptr : std::get_if<T>(&found->second);
    return value != nullptr ? *value : fallback;
  }
  void Set(const std::string& key, Value value);
  void Load();
  void Write();

  DataFolder& folder;
  std::map<std::string, Value> values;
  bool changed = false;
  // Shared with the write's callback, which may come after this has gone.
  std::shared_ptr<Property<bool>> saveFailing = std::make_shared<Property<bool>>(false);
};

}  // namespace zembrel
