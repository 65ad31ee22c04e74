/*
 * Finds the file behind a resource type or path and a name, and loads it from the assets. The
 * table is parsed from JSON into shared state on the first lookup that needs it, and lookups scan
 * it to build a load path. The typed loaders then turn that path into a text, sound, sprite or
 * template. Unloading goes the other way: from a pair or a template back to the load path, under
 * which the bookkeeping is dropped.
 */
#include "frame/res_loader.h"

#include <fstream>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/install.h"
#include "engine/core/memory.h"
#include "engine/core/unicode.h"
#include "engine/scene/templates.h"
#include "frame/activing.h"
#include "frame/frame_const.h"
#include "frame/my_async.h"
#include "frame/my_log.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {
namespace {

constexpr std::string_view kTablePath = "frame/TypesPathsNames.json";

// Empty until a read succeeds or `Use` fills it. The pointers that `Singleton` hands out point
// into it.
struct LoadedTable {
  std::optional<TypesPathsNames> table;
};

// One handle per sound file, so that two loads of one clip compare equal.
struct LoadedClips {
  std::map<std::filesystem::path, AudioClip> byFile;
};

// "bgm1.loop.mp3" gives "bgm1". Empty pieces are dropped, so ".bgm1.mp3" gives "bgm1" too, and a
// name of dots alone gives an empty string.
std::string FirstPiece(std::string_view fileName) {
  const auto pieces = Split(fileName, '.', EmptyParts::Drop);
  return pieces.empty() ? std::string() : pieces.front();
}

// "bgm1" matches both "bgm1.mp3" and "bgm1.ogg", while "bgm1.mp3" matches only itself.
bool Matches(std::string_view fileName, std::string_view requested) {
  return requested.find('.') != std::string_view::npos ? fileName == requested : FirstPiece(fileName) == requested;
}

// An index and a file name: "2/bgm1.mp3".
std::optional<std::pair<int, std::string>> SplitReferName(std::string_view referName) {
  const auto pieces = Split(referName, '/', EmptyParts::Drop);
  if (pieces.size() < 2) return std::nullopt;
  // `stoi` throws when the first piece does not start with a number or does not fit an int. Such
  // an entry counts as unusable and the rest of the table still works.
  try {
    return std::pair(std::stoi(pieces[0]), pieces[1]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The table names files as the editor saw them; the assets know them without that prefix.
std::string AssetPath(std::string_view loadPath) {
  return std::string(loadPath.starts_with(FrameConst::Path::PathPrefix)
                         ? loadPath.substr(FrameConst::Path::PathPrefix.size())
                         : loadPath);
}

// "ui/icons/coin.png" gives "coin".
std::string Stem(std::string_view loadPath) {
  const std::size_t slash = loadPath.rfind('/');
  return FirstPiece(slash == std::string_view::npos ? loadPath : loadPath.substr(slash + 1));
}

// Anything but an array, such as the null that stands in for a missing key, gives an empty list.
// An element that is not a string throws.
std::vector<std::string> Strings(const nlohmann::json& list) {
  std::vector<std::string> strings;
  if (list.is_array()) {
    for (const auto& item : list) strings.push_back(item.get<std::string>());
  }
  return strings;
}

// A missing key gives an empty string, but a key that holds something other than a string throws.
std::string String(const nlohmann::json& record, const char* key) { return record.value(key, std::string()); }

constexpr std::string_view kNoResources = "the frame finds no resources";

// A file that does not open, malformed JSON and a value of the wrong type all end in the same
// catch: one log line and no table. `otherwise` completes that line by saying what happens next.
std::optional<TypesPathsNames> ReadTable(const std::filesystem::path& file, std::string_view otherwise) {
  try {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw Error("it cannot be opened");
    return TypesPathsNames::FromJson(std::string(std::istreambuf_iterator<char>(stream), {}));
  } catch (const std::exception& error) {
    MyLog::Error(fmt::format("{} cannot be read, so {}: {}", file.string(), otherwise, error.what()));
    return std::nullopt;
  }
}

// `load` is taken by value so that it lives in the coroutine's own frame. A reference could dangle
// once the caller has returned during the wait.
Task<> AfterAStep(std::function<void()> load) {
  co_await MyAsync::Delay(ui::kStepInterval);
  load();
}

}  // namespace

// A bundle mounted over the assets may bring its own table. One that cannot be read gives way to the table that the
// game ships, so that a damaged download does not leave the frame without its resources.
const TypesPathsNames* TypesPathsNames::Singleton() {
  LoadedTable& loaded = Shared<LoadedTable>();
  // A table that is already in place is handed out without asking the assets.
  if (loaded.table || !Shared<Assets>().Has(kTablePath)) return loaded.table ? &*loaded.table : nullptr;
  const std::filesystem::path found = Shared<Assets>().PathOf(kTablePath);
  const std::filesystem::path shipped = AssetFolder() / kTablePath;
  std::error_code unknown;
  // True only when the file found is not the shipped one itself, since reading the same damaged
  // file twice would gain nothing. The `error_code` overloads keep a file system error from
  // throwing here.
  const bool overShipped =
      std::filesystem::exists(shipped, unknown) && !std::filesystem::equivalent(found, shipped, unknown);
  loaded.table = ReadTable(found, overShipped ? "the frame keeps the table that the game ships" : kNoResources);
  if (!loaded.table && overShipped) loaded.table = ReadTable(shipped, kNoResources);
  return loaded.table ? &*loaded.table : nullptr;
}

// `Singleton` looks for a table in place first, so after this call it reads no file.
void TypesPathsNames::Use(TypesPathsNames table) { Shared<LoadedTable>().table = std::move(table); }

// Missing lists and fields become empty ones, but malformed text or a value of the wrong type
// throws to the caller.
TypesPathsNames TypesPathsNames::FromJson(std::string_view text) {
  const nlohmann::json json = nlohmann::json::parse(text);
  TypesPathsNames table;
  for (const auto& unit : json.value("typeList", nlohmann::json::array())) {
    TypeUnit& type = table.typeList.emplace_back();
    type.type = String(unit, "type");
    type.relaPaths = Strings(unit.value("relaPaths", nlohmann::json()));
    type.referNames = Strings(unit.value("referNames", nlohmann::json()));
    for (const auto& logic : unit.value("logicList", nlohmann::json::array())) {
      type.logicList.push_back(
          {String(logic, "logicName"), String(logic, "extra"), String(logic, "filePath"), String(logic, "fileName")});
    }
  }
  for (const auto& unit : json.value("pathList", nlohmann::json::array())) {
    table.pathList.push_back(
        {String(unit, "path"), String(unit, "relaPath"), Strings(unit.value("fileNames", nlohmann::json()))});
  }
  return table;
}

// Within a type unit the logic names come before the file names. With `relaPaths` {"a", "b"} and
// the entry "1/bgm1.mp3", asking for "bgm1" gives "b/bgm1.mp3". A unit without a match does not
// end the search: earlier units of the same type follow, then the path units.
std::optional<std::string> TypesPathsNames::GetLoadPathByTypeOrPathAndName(std::string_view typeOrPath,
                                                                           std::string_view giveName) const {
  for (auto type = typeList.rbegin(); type != typeList.rend(); ++type) {
    if (type->type != typeOrPath) continue;
    for (auto logic = type->logicList.rbegin(); logic != type->logicList.rend(); ++logic) {
      if (logic->logicName == giveName) return logic->filePath;
    }
    for (auto refer = type->referNames.rbegin(); refer != type->referNames.rend(); ++refer) {
      const auto split = SplitReferName(*refer);
      if (!split || !Matches(split->second, giveName)) continue;
      // An index outside `relaPaths` has no folder to point to, so the entry is skipped and an
      // earlier one may still answer.
      if (split->first < 0 || split->first >= static_cast<int>(type->relaPaths.size())) continue;
      return type->relaPaths[split->first] + "/" + split->second;
    }
  }
  for (auto unit = pathList.rbegin(); unit != pathList.rend(); ++unit) {
    if (unit->path != typeOrPath) continue;
    for (auto file = unit->fileNames.rbegin(); file != unit->fileNames.rend(); ++file) {
      if (Matches(*file, giveName)) return unit->relaPath + "/" + *file;
    }
  }
  return std::nullopt;
}

// Unlike the load path search, this takes the names of one unit only, the last that matches, in
// table order. Path units are asked only when no type unit has that name, even if the type unit
// lists no files.
std::vector<std::string> TypesPathsNames::GetFileNamesByTypeOrPath(std::string_view typeOrPath,
                                                                   bool nameIncludeSuffix) const {
  std::vector<std::string> names;
  const auto type =
      std::find_if(typeList.rbegin(), typeList.rend(), [&](const auto& t) { return t.type == typeOrPath; });
  if (type != typeList.rend()) {
    for (const std::string& refer : type->referNames) {
      if (const auto split = SplitReferName(refer)) names.push_back(split->second);
    }
  } else {
    const auto unit =
        std::find_if(pathList.rbegin(), pathList.rend(), [&](const auto& p) { return p.path == typeOrPath; });
    if (unit != pathList.rend()) names = unit->fileNames;
  }
  if (!nameIncludeSuffix) {
    // Files that differ only in their endings give the same name more than once: "a.png" and
    // "a.mp3" both become "a".
    for (std::string& name : names) name = FirstPiece(name);
  }
  return names;
}

std::vector<std::string> TypesPathsNames::GetLogicNamesByType(std::string_view type) const {
  std::vector<std::string> names;
  const auto unit = std::find_if(typeList.rbegin(), typeList.rend(), [&](const auto& t) { return t.type == type; });
  if (unit != typeList.rend()) {
    for (const LogicUnit& logic : unit->logicList) names.push_back(logic.logicName);
  }
  return names;
}

// Only logic entries carry an extra, so a resource listed just by its file name gives none. An
// entry whose extra was left out gives an empty string instead.
std::optional<std::string> TypesPathsNames::GetExtraByTypeOrPathAndName(std::string_view typeOrPath,
                                                                        std::string_view logicName) const {
  for (auto type = typeList.rbegin(); type != typeList.rend(); ++type) {
    if (type->type != typeOrPath) continue;
    for (auto logic = type->logicList.rbegin(); logic != type->logicList.rend(); ++logic) {
      if (logic->logicName == logicName) return logic->extra;
    }
  }
  return std::nullopt;
}

// The table is asked for anew on each call, so one set through `Use` takes effect at once.
std::optional<std::string> ResLoader::Resolve(std::string_view typeOrPath, std::string_view name) const {
  const TypesPathsNames* table = TypesPathsNames::Singleton();
  return table ? table->GetLoadPathByTypeOrPathAndName(typeOrPath, name) : std::nullopt;
}

std::optional<std::string> ResLoader::LoadText(const std::string& loadPath) {
  const std::string path = AssetPath(loadPath);
  if (!Shared<Assets>().Has(path)) return std::nullopt;
  return Shared<Assets>().ReadText(path);
}

std::optional<AudioClip> ResLoader::LoadClip(const std::string& loadPath) {
  const std::string path = AssetPath(loadPath);
  if (!Shared<Assets>().Has(path)) return std::nullopt;
  const std::filesystem::path file = Shared<Assets>().PathOf(path);
  // The clip is built from the path only on the first load. `Forget` leaves this map alone, so a
  // clip loaded again after an unload still equals the earlier one.
  return Shared<LoadedClips>().byFile.try_emplace(file, file).first->second;
}

// Only the stem counts: two load paths that differ in folder or ending give the same sprite.
std::optional<Sprite> ResLoader::LoadSprite(const std::string& loadPath) {
  const Sprite sprite = FindSprite(Stem(loadPath));
  return sprite ? std::optional(sprite) : std::nullopt;
}

// A template is found by its file, whatever the scope that it is named in; the table may give the file another ending.
std::optional<Prefab> ResLoader::LoadPrefab(const std::string& loadPath) {
  // Only the last ending is replaced: "ui/Shop.prefab" becomes "ui/Shop.xml".
  const std::filesystem::path file = std::filesystem::path(AssetPath(loadPath)).replace_extension(".xml");
  const std::optional<std::string> name = Shared<Templates>().NameOfFile(file);
  if (!name) return std::nullopt;
  return Prefab{Shared<Templates>().Prototype(*name)};
}

// `origin` must hold a template. `GetPrefab` gives an empty one when nothing was found, so callers
// have to test it first.
Ref<Object> ResLoader::CreateInstance(const Prefab& origin, Ref<Object> parent) {
  const Ref<Object> instance = origin.origin->Clone(std::move(parent));
  instance->SetName(origin.origin->Name());
  return instance;
}

// `Immediate` ignores `delay`. In the other modes a delay of zero or less means a plain `Destroy`.
void ResLoader::DestroyInstance(const Ref<Object>& instance, DestroyMode mode, float delay) {
  switch (mode) {
    case DestroyMode::Immediate: instance->DestroyNow(); return;
    case DestroyMode::InactiveAndNullParentThenDelete:
      // Switched off and detached before the wait, so that the instance is already inactive and
      // outside its old parent while `delay` runs.
      instance->SetActive(false);
      instance->SetParent({}, KeepPose::World);
      [[fallthrough]];
    case DestroyMode::Normal:
      if (delay > 0) {
        instance->DestroyAfter(delay);
      } else {
        instance->Destroy();
      }
      return;
  }
}

// The task's handle is dropped, so a caller cannot call the load off. A handler must be ready to
// run after whoever asked for it has gone.
void ResLoader::LoadLater(std::function<void()> load) {
  MyAsync::StartUnstoppable([load = std::move(load)] { return AfterAStep(load); }).Forget();
}

// The loader's own records and the kept clips stay as they are.
void ResLoader::UnloadUnusedAssets() { GiveBackFreedMemory(); }

void ResLoader::Unload(const Prefab& origin) {
  const auto found = records.find(origin.origin.Get());
  // The path is copied because `Forget` erases the very record that holds it, while still
  // comparing other records with it.
  if (found != records.end()) Forget(std::string(found->second));
}

// The pair is resolved through the present table, and one that it does not list changes nothing.
void ResLoader::Unload(std::string_view typeOrPath, std::string_view name) {
  if (const auto loadPath = Resolve(typeOrPath, name)) Forget(*loadPath);
}

// `Get` also calls this before it notes a new load, so that a path loaded again does not keep a
// record for an earlier prototype.
void ResLoader::Forget(const std::string& loadPath) {
  cache.erase(loadPath);
  std::erase_if(records, [&](const auto& record) { return record.second == loadPath; });
}

// The reference stays valid when other names are added, because a map does not move its entries. A
// restart of the frame leaves this cache in place.
const std::vector<std::string>& ResLoader::GetResNamesByTypeOrPath(std::string_view typeOrPath) {
  if (const auto found = namesCache.find(typeOrPath); found != namesCache.end()) return found->second;
  const TypesPathsNames* table = TypesPathsNames::Singleton();
  std::vector<std::string> names =
      table ? table->GetFileNamesByTypeOrPath(typeOrPath, true) : std::vector<std::string>();
  return namesCache.emplace(std::string(typeOrPath), std::move(names)).first->second;
}

std::vector<std::string> ResLoader::GetLogicNamesByType(std::string_view type) const {
  const TypesPathsNames* table = TypesPathsNames::Singleton();
  return table ? table->GetLogicNamesByType(type) : std::vector<std::string>();
}

}  // namespace zembrel::frame
