/*
 * Finds the texts of designed data, trying a debug override before the shipped resource, and
 * parses tables into a cache shared by the run. The row and id helpers read those parsed tables,
 * and accept a null one so that a failed load can be passed straight on. Whole data files take the
 * same two sources but are neither parsed nor cached here.
 */
#include "frame/data_tables.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"
#include "frame/res_loader.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {

namespace {

constexpr const char* kOverrideRoot = "Temp/";

struct TextCache {
  // A map keeps its entries at fixed addresses, so table pointers already handed out survive the
  // loading of further tables.
  std::map<std::string, Json, std::less<>> tables;
};

// Whether a name given by data stays inside the folder it is joined to.
bool StaysInside(std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.front() == '\\') return false;
  for (const auto& part : std::filesystem::path(relative)) {
    // Compares whole path parts: "a/../b" is refused although it ends up inside, while "a..b"
    // passes.
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

bool DataUtils::OverridesOn() {
  const roads::StartScene& scene = Shared<roads::StartScene>();
  return scene.useStreaming && scene.useDebug;
}

std::optional<std::string> DataUtils::ReadOverride(const std::string& relativePath) {
  if (!OverridesOn()) return std::nullopt;
  if (!StaysInside(relativePath)) {
    LogWarning("The debug override \"{}\" leads out of the data folder's \"Temp\" folder and is ignored", relativePath);
    return std::nullopt;
  }
  try {
    std::optional<std::string> text = Shared<DataFolder>().Read(kOverrideRoot + relativePath);
    // An empty file counts as no override, which lets the callers go on to the shipped text.
    if (text && text->empty()) return std::nullopt;
    return text;
  } catch (const Error& error) {
    LogWarning("The debug override \"{}\" cannot be read ({}); using the shipped data", relativePath, error.what());
    return std::nullopt;
  }
}

std::optional<std::string> DataUtils::ShippedText(std::string_view type, std::string_view name) {
  return ResLoader::Its().Get<std::string>(type, name);
}

const Json* DataUtils::GetJObjectByDesignedJson(const std::string& jsonName, bool alwaysNew) {
  TextCache& cache = Shared<TextCache>();
  // `alwaysNew` skips only the lookup. The fresh table still replaces the cached one at the same
  // address, so pointers to the old table's rows must not be used afterwards.
  if (!alwaysNew) {
    if (const auto found = cache.tables.find(jsonName); found != cache.tables.end()) return &found->second;
  }
  // A text that nests too deeply is damaged too: its columns are copied level by level into their rows.
  const auto parse = [](const std::optional<std::string>& text) {
    // The `false` makes a failed parse return a discarded value instead of throwing. A missing,
    // empty, too deep or malformed text thus all fail the same `is_object` test below.
    return text && !text->empty() && !NestsTooDeeply(*text) ? Json::parse(*text, nullptr, false)
                                                            : Json(Json::value_t::discarded);
  };
  // A damaged override, as a damaged override of a configuration, gives way to the shipped table.
  const std::optional<std::string> override = ReadOverride("TextData/" + jsonName + ".json");
  Json parsed = parse(override);
  // Having no override is the usual case and passes silently; only one that exists and is unusable
  // is worth a warning.
  if (override && !parsed.is_object()) {
    LogWarning(
        "The debug override of the data table \"{}\" is not a JSON object of at most {} levels; the shipped "
        "table serves",
        jsonName, kMaxJsonDepth);
  }
  if (!parsed.is_object()) {
    const std::optional<std::string> shipped = ShippedText("TextData", jsonName);
    // A missing table is no error here, unlike a damaged one. Neither result is cached, so the
    // next call tries the sources again.
    if (!shipped || shipped->empty()) return nullptr;
    parsed = parse(shipped);
    if (!parsed.is_object()) {
      LogError("The data table \"{}\" is not a JSON object of at most {} levels; it is left out until it is mended",
               jsonName, kMaxJsonDepth);
      return nullptr;
    }
  }
  const auto data = parsed.find("data");
  // {"data": {"1": {}}} gives a table with the one id "1". When "data" is not an object, the whole
  // text is the table and "data" is one of its members.
  Json table = data != parsed.end() && data->is_object() ? std::move(*data) : std::move(parsed);
  return &(cache.tables[jsonName] = std::move(table));
}

const Json* RowObject(const Json* table, const std::string& id) {
  if (!table) return nullptr;
  const auto member = table->find(id);
  // The pointer leads into the table and lasts no longer than it does.
  return member != table->end() && member->is_object() ? &*member : nullptr;
}

std::vector<std::string> TableIds(const Json* table,
                                  const std::function<bool(const std::string&, const Json&)>& condition,
                                  bool onlyFirst) {
  std::vector<std::string> ids;
  if (!table) return ids;
  for (const auto& [id, row] : table->items()) {
    // Members that are not objects are skipped only when there is a condition: {"1": {}, "note":
    // 3} gives two ids without one, but offers only "1" to a condition.
    if (condition && (!row.is_object() || !condition(id, row))) continue;
    ids.push_back(id);
    if (onlyFirst) break;
  }
  return ids;
}

void DataUtils::ClearCache() {
  // Ends the life of every table handed out so far, so callers must fetch their pointers anew.
  if (TextCache* cache = FindShared<TextCache>()) cache->tables.clear();
}

std::vector<std::string> DataFileNamesUnder(const std::string& logicDirPath) {
  std::vector<std::string> names;
  if (DataUtils::OverridesOn() && StaysInside(logicDirPath)) {
    const std::filesystem::path folder = Shared<DataFolder>().PathOf(kOverrideRoot + logicDirPath);
    std::error_code failure;
    // With the error code, a folder that cannot be examined counts as absent instead of throwing,
    // and the shipped names are used.
    if (std::filesystem::is_directory(folder, failure)) {
      for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        const std::string name = entry.path().filename().string();
        // The words are matched anywhere in the name, so "level.json.meta" is left out.
        if (entry.is_regular_file() && name.find("meta") == std::string::npos &&
            name.find("manifest") == std::string::npos) {
          names.push_back(name);
        }
      }
      // A directory is listed in no particular order, so sorting makes the result repeatable. It
      // goes by characters: "10.json" comes before "2.json".
      std::sort(names.begin(), names.end());
      // An existing override folder replaces the shipped list as a whole, even when no file in it
      // qualifies.
      return names;
    }
  }
  for (const std::string& name : ResLoader::Its().GetResNamesByTypeOrPath(logicDirPath)) names.push_back(name);
  return names;
}

std::optional<std::string> DataFileText(const std::string& logicDirPath, const std::string& fileName) {
  const std::string relative = logicDirPath + "/" + fileName;
  // Here the choice is made file by file: a file without an override of its own is still served
  // from the shipped data, even if the override folder exists.
  if (std::optional<std::string> text = DataUtils::ReadOverride(relative)) return text;
  return ResLoader::Its().Get<std::string>(logicDirPath, fileName);
}

}  // namespace zembrel::frame
