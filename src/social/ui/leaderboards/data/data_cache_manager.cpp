#include "social/ui/leaderboards/data/data_cache_manager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"
#include "engine/scene/world.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/names.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFileName = "BackendDataCache.json";
constexpr const char* kZeroDate = "0001-01-01T00:00:00";
constexpr int kCheckDays = 1;
constexpr int kClearDays = 30;
constexpr size_t kShownIdLetters = 5;

Json TextJson(const std::string& text) { return text.empty() ? Json() : Json(text); }
Json DateJson(const DateTime& date) { return date == DateTime::MinValue() ? kZeroDate : date.ToIso(); }

// Null for a member that is missing. Throws unless `object` is one.
Json Member(const Json& object, const char* key) { return object.value(key, Json()); }

template <class T>
void Read(const Json& object, const char* key, T& field) {
  if (const Json value = Member(object, key); !value.is_null()) value.get_to(field);
}

// The JSON library would wrap a whole number past an int round.
void Read(const Json& object, const char* key, int& field) {
  const Json value = Member(object, key);
  RejectNumbersOutsideInt(value);
  if (!value.is_null()) value.get_to(field);
}

void Read(const Json& object, const char* key, DateTime& field) {
  std::string text;
  Read(object, key, text);
  if (text.empty()) return;
  const auto date = text == kZeroDate ? DateTime::MinValue() : DateTime::Parse(text);
  if (!date) throw InvalidArgument("'" + text + "' is not a date");
  field = *date;
}

template <class Record>
Record CopyOf(const std::map<std::string, Record>& records, const std::string& id) {
  const auto found = records.find(id);
  return found == records.end() ? Record() : found->second;
}

template <class Record>
Record Store(std::map<std::string, Record>& records, const std::string& id, Record record, const FieldMap& dic) {
  record.id = id;
  record.latestUpdateTime = DeviceNow();
  if (dic) record.dic = dic;
  return records[id] = record;
}

template <class Record>
std::vector<std::string> IdsOf(const std::map<std::string, Record>& records) {
  std::vector<std::string> ids;
  for (const auto& entry : records) ids.push_back(entry.first);
  return ids;
}

void Overwrite(std::string& field, const Snapshot& node) {
  if (node.Exists()) field = ToStringValue(node);
}

void Overwrite(int& field, const Snapshot& node) {
  if (node.Exists()) field = ToInt(node);
}

struct SharedRecordCache {
  SharedRecordCache() {
    saving.Add(World::Current().OnPause().Subscribe([this] { cache.Save(); }));
    saving.Add(World::Current().OnQuit().Subscribe([this] { cache.Save(); }));
  }

  DataCacheManager cache = DataCacheManager::Load();
  Subscriptions saving;
};

}  // namespace

void CachedRecords::ReadJson(const std::string& text) {
  if (NestsTooDeeply(text)) throw InvalidArgument(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
  const Json root = Json::parse(text);
  // A float past an int is refused wherever it stands, a whole number past an int only where `Read` takes an int: the
  // members the reader does not know are ignored, so a file with a large stamp among them still loads.
  RejectHugeFloats(root);
  Read(root, "blackList", blackList);
  Read(root, "latestPruneTime", latestPruneTime);
  const Json clans = Member(root, "clanDataCaches");
  for (const auto& [id, fields] : clans.items()) {
    ClanDataCache& clan = clanDataCaches[id];
    Read(fields, "n", clan.name);
    Read(fields, "i", clan.icon);
    Read(fields, "l", clan.latestUpdateTime);
    Read(fields, "m", clan.nom);
    Read(fields, "r", clan.region);
    Read(fields, "s", clan.score);
  }
  const Json users = Member(root, "userDataCaches");
  for (const auto& [id, fields] : users.items()) {
    UserDataCache& user = userDataCaches[id];
    Read(fields, "n", user.name);
    Read(fields, "f", user.frame);
    Read(fields, "a", user.avatar);
    Read(fields, "c", user.clanId);
    Read(fields, "lv", user.level);
    Read(fields, "l", user.latestUpdateTime);
  }
}

std::string CachedRecords::ToJson() const {
  Json clans = Json::object();
  for (const auto& [id, clan] : clanDataCaches) {
    clans[id] = {{"n", TextJson(clan.name)},
                 {"i", TextJson(clan.icon)},
                 {"l", DateJson(clan.latestUpdateTime)},
                 {"m", clan.nom},
                 {"r", TextJson(clan.region)},
                 {"s", clan.score}};
  }
  Json users = Json::object();
  for (const auto& [id, user] : userDataCaches) {
    users[id] = {{"n", TextJson(user.name)},   {"f", TextJson(user.frame)}, {"a", TextJson(user.avatar)},
                 {"c", TextJson(user.clanId)}, {"lv", user.level},          {"l", DateJson(user.latestUpdateTime)}};
  }
  const Json root = {{"blackList", blackList},
                     {"clanDataCaches", clans},
                     {"latestPruneTime", DateJson(latestPruneTime)},
                     {"userDataCaches", users}};
  return root.dump();
}

DataCacheManager DataCacheManager::Load() {
  DataCacheManager empty;
  empty.records.latestPruneTime = DeviceNow();
  try {
    DataCacheManager loaded = empty;
    if (const auto text = Shared<DataFolder>().ReadOrSetAside(kFileName, "starting with an empty cache")) {
      loaded.records.ReadJson(*text);
    }
    return loaded;
  } catch (const std::exception& error) {
    LogError("Load BackendDataCache Error ::{}", error.what());
    return empty;
  }
}

void DataCacheManager::Save() const { Shared<DataFolder>().Write(kFileName, records.ToJson()); }

Task<> DataCacheManager::Refresh() {
  const DateTime now = DeviceNow();
  // A last refresh later than now was made while the device's date was set ahead: it says nothing of how old the
  // records are, so they are read again.
  const double sinceLast = (now - records.latestPruneTime).TotalDays();
  if (sinceLast >= 0 && sinceLast <= kCheckDays) co_return;
  records.latestPruneTime = now;

  const auto isStale = [&](const auto& entry) {
    return (now - entry.second.latestUpdateTime).TotalDays() > kClearDays;
  };
  std::erase_if(records.userDataCaches, isStale);
  std::erase_if(records.clanDataCaches, isStale);

  for (const std::string& id : IdsOf(records.userDataCaches)) co_await GetUserData(id, {}, false);
  for (const std::string& id : IdsOf(records.clanDataCaches)) co_await GetClanData(id, {}, false);
  Save();
  if (refreshCallback) refreshCallback();
}

Task<UserDataCache> DataCacheManager::GetUserData(std::string userId, FieldMap dic, bool useCache) {
  UserDataCache user = CopyOf(records.userDataCaches, userId);
  const bool isOwn = !userId.empty() && userId == User::Id();
  if (!useCache || !user.IsFound() || isOwn) {
    const Snapshot node = co_await ReadRecord(DBCache::Users(), userId, "UserData", isOwn);
    if (!node.Exists()) co_return user;
    Overwrite(user.name, node.Child("name"));
    Overwrite(user.frame, node.Child("frame"));
    Overwrite(user.avatar, node.Child("avatar"));
    Overwrite(user.level, node.Child("level"));
    // A player whose record names him with an empty name is still on the boards, under the name of an account without
    // one: left out, he would move every place below his up. A record without the field is what a write that came
    // after the account's deletion leaves, and stays not found.
    if (node.Child("name").Exists() && user.name.empty()) user.name = GetDisplayName({.uid = userId});
    // Leaving a clan removes this field.
    user.clanId = ToStringValue(node.Child("clanId"));
  }
  user.clanData = co_await GetClanData(user.clanId);
  co_return Store(records.userDataCaches, userId, user, dic);
}

Task<ClanDataCache> DataCacheManager::GetClanData(std::string clanId, FieldMap dic, bool useCache) {
  ClanDataCache clan = CopyOf(records.clanDataCaches, clanId);
  if (!useCache || !clan.IsFound()) {
    const Snapshot node = co_await ReadRecord(DBCache::Clans(), clanId, "ClanData");
    if (!node.Exists()) co_return clan;
    Overwrite(clan.name, node.Child("name"));
    Overwrite(clan.icon, node.Child("icon"));
    Overwrite(clan.nom, node.Child("nom"));
    Overwrite(clan.score, node.Child("score"));
    Overwrite(clan.region, node.Child("region"));
    // As a player's: a clan whose record names it with an empty name (the service takes any text there) keeps its
    // place on the boards, under a name of "Clan_" and the last letters of its id, which tell clans founded at the
    // same moment apart.
    if (node.Child("name").Exists() && clan.name.empty()) {
      clan.name = "Clan_" + clanId.substr(clanId.size() - std::min(clanId.size(), kShownIdLetters));
    }
  }
  co_return Store(records.clanDataCaches, clanId, clan, dic);
}

Task<Snapshot> DataCacheManager::ReadRecord(DbRef parent, std::string id, std::string kind, bool isOwn) {
  if (!realtime::IsValidKey(id) || (!isOwn && records.blackList.contains(id))) co_return Snapshot();
  const Snapshot node = co_await GetValueAsync(parent.Child(id));
  if (!node.Exists()) {
    LogError("{} Not Found  ::{}", kind, id);
    if (!isOwn) records.blackList.insert(id);
  }
  co_return node;
}

DataCacheManager& RecordCache() { return Shared<SharedRecordCache>().cache; }

}  // namespace zembrel::social
