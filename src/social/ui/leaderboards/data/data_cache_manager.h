#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/async/task.h"
#include "social/ui/leaderboards/data/data_cache.h"

namespace zembrel::social {

// What BackendDataCache.json holds.
struct CachedRecords {
  // Throws if the text is of another shape. Members that it lacks keep their present values.
  void ReadJson(const std::string& text);
  std::string ToJson() const;

  // Players and clans that were looked for and not found. They are never read again.
  std::set<std::string> blackList;
  std::map<std::string, ClanDataCache> clanDataCaches;
  DateTime latestPruneTime;
  std::map<std::string, UserDataCache> userDataCaches;
};

// Lets a board show its players and clans without reading each of them from the database every time.
class DataCacheManager {
 public:
  // From the file; empty if that is missing, unreadable or damaged.
  static DataCacheManager Load();
  void Save() const;
  // At most once a day: drops the records that have not been served for 30 days, reads the others again, and saves.
  Task<> Refresh();

  // With `useCache`, a record that is held costs no read. The exception is the signed-in player's, who must see a new
  // name or clan at once. An id that is empty or not one key is not found. A player whose record has an empty name
  // is found under the name of an account without one ("Player_" and the id's first letters), a clan with one under
  // "Clan_" and its id's last letters. A failed read raises.
  Task<UserDataCache> GetUserData(std::string userId, FieldMap dic = {}, bool useCache = true);
  Task<ClanDataCache> GetClanData(std::string clanId, FieldMap dic = {}, bool useCache = true);

  const CachedRecords& Records() const { return records; }

  // Called at the end of a refresh that ran.
  std::function<void()> refreshCallback;

 private:
  // Does not exist, and is then black-listed, if the database has no such record. The signed-in player's own record is
  // never black-listed: a new account's may not have been written yet, and his row would then be left off every board.
  Task<Snapshot> ReadRecord(DbRef parent, std::string id, std::string kind, bool isOwn = false);

  CachedRecords records;
};

// The cache of this run. It is loaded on first use, and saved when the game is paused, resumed or quits.
DataCacheManager& RecordCache();

}  // namespace zembrel::social
