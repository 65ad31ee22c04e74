/*
 * Parses a whole settings text in the constructor into a map from full key to value and line, then
 * answers typed reads from that map. A malformed text thus fails at once, while a missing key or a
 * value of the wrong kind fails only when it is read. The typed reads go through String and so
 * through Find, which gives a missing key the same error everywhere.
 */
#include "engine/host/settings_file.h"

#include "engine/core/errors.h"
#include "engine/core/install.h"
#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "engine/host/files.h"

namespace zembrel {

SettingsFile SettingsFile::Load(const std::string& name) {
  const std::string fileName = "settings/" + name + ".ini";
  const std::optional<std::string> text = ReadFileIfPresent(AssetFolder() / fileName);
  if (!text) {
    throw DataError(fileName, 1, "there is no such settings file");
  }
  return {fileName, *text};
}

SettingsFile::SettingsFile(std::string name, std::string_view text) : fileName(std::move(name)) {
  std::string prefix;
  // Trimming the end drops trailing blank lines, so the count stops at the last line with content,
  // which Find reports for a missing key.
  for (const std::string& rawLine : Split(TrimEnd(text), '\n')) {
    ++lineCount;
    const std::string line = Trim(rawLine);
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    if (line.starts_with('[') && line.ends_with(']')) {
      // "[ads]" turns a later "timeout" into "ads.timeout". Keys above the first heading get no
      // prefix.
      prefix = Trim(line.substr(1, line.size() - 2)) + ".";
      continue;
    }
    // Only the first equals sign divides, so "link = a?b=c" has the value "a?b=c". An empty value
    // is accepted, an empty key is not.
    const std::size_t equals = line.find('=');
    if (equals == 0 || equals == std::string::npos) {
      throw DataError(fileName, lineCount, "expected \"key = value\" or \"[heading]\"");
    }
    const std::string key = prefix + TrimEnd(line.substr(0, equals));
    // An existing entry is left untouched by try_emplace, so the error below can name the line
    // that set the key first.
    const auto [entry, added] = entries.try_emplace(key, Entry{TrimStart(line.substr(equals + 1)), lineCount});
    if (!added) {
      throw DataError(fileName, lineCount, fmt::format("{} is already set on line {}", key, entry->second.line));
    }
  }
}

const SettingsFile::Entry& SettingsFile::Find(const std::string& key) const {
  const auto found = entries.find(key);
  if (found == entries.end()) {
    throw DataError(fileName, lineCount, fmt::format("the file ends without setting {}", key));
  }
  return found->second;
}

void SettingsFile::Reject(const std::string& key, std::string_view kind) const {
  throw DataError(fileName, Find(key).line, fmt::format("{} must be {}", key, kind));
}

template <class T>
T SettingsFile::Number(const std::string& key, std::string_view kind) const {
  const std::optional<T> number = ParseNumber<T>(String(key));
  if (!number) {
    Reject(key, kind);
  }
  return *number;
}

int SettingsFile::Int(const std::string& key) const { return Number<int>(key, "a whole number"); }

float SettingsFile::Float(const std::string& key) const { return Number<float>(key, "a number"); }

bool SettingsFile::Bool(const std::string& key) const {
  const std::string& text = String(key);
  // The spelling must match exactly: "True" and "1" are rejected.
  if (text != "true" && text != "false") {
    Reject(key, "true or false");
  }
  return text == "true";
}

std::vector<std::string> SettingsFile::List(const std::string& key) const {
  std::vector<std::string> items = Split(String(key), ',', EmptyParts::Drop);
  // "first, second" splits into "first" and " second"; trimming removes the blank.
  std::ranges::transform(items, items.begin(), Trim);
  return items;
}

}  // namespace zembrel
