#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zembrel {

// Addresses, keys and tuning values that ship with the game, in assets/settings/<name>.ini:
//
//   # A comment.
//   timeout = 10
//   [ads]
//   testDevices = first, second
//
// A key under a heading is read as "ads.testDevices". A malformed line, a key given twice, a missing key and a value
// of the wrong kind are each a `DataError` with the file and line.
class SettingsFile {
 public:
  // `SettingsFile::Load("links")` reads assets/settings/links.ini.
  static SettingsFile Load(const std::string& name);
  SettingsFile(std::string fileName, std::string_view text);

  bool Has(const std::string& key) const { return entries.contains(key); }
  const std::string& String(const std::string& key) const { return Find(key).value; }
  int Int(const std::string& key) const;
  float Float(const std::string& key) const;
  // "true" or "false".
  bool Bool(const std::string& key) const;
  // Separated by commas.
  std::vector<std::string> List(const std::string& key) const;

 private:
  struct Entry {
    std::string value;
    int line = 0;
  };

  const Entry& Find(const std::string& key) const;
  template <class T>
  T Number(const std::string& key, std::string_view kind) const;
  [[noreturn]] void Reject(const std::string& key, std::string_view kind) const;

  std::string fileName;
  int lineCount = 0;
  std::map<std::string, Entry> entries;
};

}  // namespace zembrel
