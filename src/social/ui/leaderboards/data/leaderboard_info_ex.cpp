/*
 * Moves clan and player data between board rows, cached records and entries. `BuildDataAsync`
 * looks up the record by the entry's id, and `BuildFrom` passes it to `BuildData` and sets
 * `isBuild` only if it was found. `BuildAllAsync` later drops the entries where that flag is still
 * false.
 */
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"

#include "social/ui/leaderboards/data/data_cache_manager.h"

namespace zembrel::social {
namespace {

// Both targets must name these fields alike, since the template knows them by name alone.
template <class Clan>
std::vector<Clan> ClansFrom(const std::vector<ClanLeaderboardInfo>& rows) {
  std::vector<Clan> clans;
  for (const ClanLeaderboardInfo& row : rows) {
    Clan& clan = clans.emplace_back();
    clan.id = row.Id();
    clan.name = row.Name();
    clan.icon = row.Icon();
    clan.nom = row.Nom();
    clan.region = row.Region();
    clan.dic = row.Dic();
  }
  return clans;
}

void BuildFrom(LeaderboardInfoEx& entry, const IDataCache& record) {
  if (!record.IsFound()) return;
  entry.BuildData(record);
  entry.isBuild = true;
}

}  // namespace

Task<> ClanLeaderboardInfoEx::BuildDataAsync() { BuildFrom(*this, co_await RecordCache().GetClanData(id)); }

// Leaves `orderBy` alone: the place on the board comes from the row, even where `score` differs.
void ClanLeaderboardInfoEx::BuildData(const IDataCache& record) {
  const auto clan = RecordAs<ClanDataCache>(&record);
  if (!clan.IsFound()) return;
  id = clan.id;
  dic = clan.dic;
  score = clan.score;
  nom = clan.nom;
  region = clan.region;
  name = clan.name;
  icon = clan.icon;
}

Task<> UserLeaderboardInfoEx::BuildDataAsync() { BuildFrom(*this, co_await RecordCache().GetUserData(id)); }

void UserLeaderboardInfoEx::BuildData(const IDataCache& record) {
  const auto user = RecordAs<UserDataCache>(&record);
  if (!user.IsFound()) return;
  id = user.id;
  dic = user.dic;
  level = user.level;
  name = user.name;
  avatar = user.avatar;
  frame = user.frame;
  clanId = user.clanId;
  clanName = user.clanData.name;
  clanIcon = user.clanData.icon;
}

// The entries are filled but `isBuild` stays false, so `BuildAllAsync` would still look each one
// up.
std::vector<ClanLeaderboardInfoEx> GetClanInfoEx(const std::vector<ClanLeaderboardInfo>& rows) {
  return ClansFrom<ClanLeaderboardInfoEx>(rows);
}

std::vector<ClanDataCache> GetClanDataCaches(const std::vector<ClanLeaderboardInfo>& rows) {
  return ClansFrom<ClanDataCache>(rows);
}

UserLeaderboardInfo ToUserLeaderboardInfo(const UserDataCache& record) {
  // A record without raw fields gets none here either: the new map belongs to the row alone.
  FieldMap fields = record.dic ? record.dic : FieldMap(Value::Map());
  fields.Set("name", record.name);
  fields.Set("avatar", record.avatar);
  fields.Set("frame", record.frame);
  fields.Set("clanName", record.clanData.name);
  fields.Set("clanIcon", record.clanData.icon);
  fields.Set("level", record.level);
  return UserLeaderboardInfo(record.id, fields);
}

}  // namespace zembrel::social
