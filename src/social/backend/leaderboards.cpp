/*
 * Builds the queries behind the all-time boards of players and clans, and reads them. Each query
 * maker picks a world, region or country board and hands it to TopRows, which adds the order and
 * the limit; the world, local and country readers then pass the query on to Read. Where a region
 * is needed it is the player's own, except on the local clan board, which prefers the clan's. The
 * last function works differently: it filters the board it is given by region text, then sorts and
 * cuts the rows itself.
 */
#include "social/backend/leaderboards.h"

#include <algorithm>

#include "engine/async/wait.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

// The order is ascending, so the limit must keep the last rows: with a limit of 3, scores 10, 20,
// 30 and 40 give 20, 30 and 40. The parameters are held by value because they must outlive the
// wait for the limit.
Task<DbQuery> TopRows(DbRef board, std::string orderBy, DbRef limit) {
  co_return board.OrderByChild(orderBy).LimitToLast(co_await GetIntValueAsync(limit));
}

DbRef OfRegion(const DbRef& boards, const std::string& region) { return boards.Child(RegionKey(region)); }

// There is no need to check `ok`: a text that does not split has the whole text in `country`, so
// "de_by_munich" and "de" both lead to the node "de".
DbRef OfCountry(const DbRef& boards, const std::string& region) {
  return boards.Child(RegionKey(TryGetRegionField(region).country));
}

Task<Snapshot> Read(Task<DbQuery> query) { co_return co_await GetSyncedAsync(co_await query); }

// The type of `makeQuery` selects the overload that takes a region when a caller passes the
// overloaded CreateLeaderboardQuery.
Task<Snapshot> ReadForOwnRegion(Task<DbQuery> (*makeQuery)(std::string, std::string), std::string orderBy) {
  const std::string region = co_await GetStringValueAsync(User::Region());
  co_return co_await Read(makeQuery(region, orderBy));
}

}  // namespace

Task<DbQuery> User::CreateLeaderboardQuery(std::string orderBy) {
  return TopRows(DBCache::UsersLeaderboard(), orderBy, DBCache::UsersLeaderboardQueryLimit());
}

Task<DbQuery> User::CreateLeaderboardQuery(std::string region, std::string orderBy) {
  return TopRows(OfRegion(DBCache::LocalUsersLeaderboard(), region), orderBy, DBCache::UsersLeaderboardQueryLimit());
}

Task<DbQuery> User::CreateCountryLeaderboardQuery(std::string region, std::string orderBy) {
  return TopRows(OfCountry(DBCache::CountryUsersLeaderboard(), region), orderBy, DBCache::UsersLeaderboardQueryLimit());
}

Task<Snapshot> User::GetWorldLeaderboardAsync(std::string orderBy) { return Read(CreateLeaderboardQuery(orderBy)); }

Task<Snapshot> User::GetLocalLeaderboardAsync(std::string orderBy) {
  return ReadForOwnRegion(CreateLeaderboardQuery, orderBy);
}

Task<Snapshot> User::GetCountryLeaderboardAsync(std::string orderBy) {
  return ReadForOwnRegion(CreateCountryLeaderboardQuery, orderBy);
}

Task<> User::CreateCountryClanLeaderboardAsync(Snapshot worldRow, std::string countryCode, std::string cid) {
  const ClanLeaderboardInfo row(worldRow);
  // JoinKeys checks both parts, so "de" and "c1" address "de/c1", and an empty part or one with a
  // slash throws before anything is written.
  co_await UpdateChildrenAsync(
      DBCache::CountryClansLeaderboard().Child(JoinKeys({countryCode, cid})),
      {{"icon", row.Icon()}, {"name", row.Name()}, {"nom", row.Nom()}, {"score", row.Score()}});
}

Task<DbQuery> Clan::CreateLeaderboardQuery(std::string orderBy) {
  return TopRows(DBCache::ClansLeaderboard(), orderBy, DBCache::ClansLeaderboardQueryLimit());
}

Task<DbQuery> Clan::CreateLeaderboardQuery(std::string region, std::string orderBy) {
  return TopRows(OfRegion(DBCache::LocalClansLeaderboard(), region), orderBy, DBCache::ClansLeaderboardQueryLimit());
}

Task<DbQuery> Clan::CreateCountryLeaderboardQuery(std::string region, std::string orderBy) {
  return TopRows(OfCountry(DBCache::CountryClansLeaderboard(), region), orderBy, DBCache::ClansLeaderboardQueryLimit());
}

Task<Snapshot> Clan::GetWorldLeaderboardAsync(std::string orderBy) { return Read(CreateLeaderboardQuery(orderBy)); }

Task<DbQuery> Clan::CreateLocalLeaderboardQuery(std::string orderBy) {
  const auto clan = co_await User::GetOwnClanAsync();
  std::string region = clan ? clan->Region() : "";
  // Reached both without a clan and with a clan that has no region, so the player's region is read
  // only when it is needed.
  if (region.empty()) region = co_await GetStringValueAsync(User::Region());
  co_return co_await CreateLeaderboardQuery(region, orderBy);
}

Task<Snapshot> Clan::GetLocalLeaderboardAsync(std::string orderBy) {
  return Read(CreateLocalLeaderboardQuery(orderBy));
}

Task<Snapshot> Clan::GetCountryLeaderboardAsync(std::string orderBy) {
  return ReadForOwnRegion(CreateCountryLeaderboardQuery, orderBy);
}

Task<std::vector<Snapshot>> GetCountryLeaderboardAsync(DbRef board, std::string orderBy) {
  constexpr const char* kLastCharacter = "\U0010FFFF";
  const auto region = GetStringValueAsync(User::Region());
  const auto limit = GetIntValueAsync(DBCache::UsersLeaderboardQueryLimit());
  // Both results are used below without another wait, so both reads must have finished here.
  co_await WhenAll(region, limit);
  const RegionFields fields = TryGetRegionField(region.Result());
  // With the separator, or "de" would take in "default".
  const std::string prefix = fields.ok ? fields.country + "_" : fields.country;
  // U+10FFFF is the highest code point, so the range from "de_" to "de_" plus that character takes
  // in "de_by_munich" and the other texts that begin with "de_".
  const DbQuery inCountry = board.OrderByChild("region").StartAt(prefix).EndAt(prefix + kLastCharacter);
  // The query orders by region, so a limit there would keep the last cities, not the highest rows: the limit is
  // applied after the sort.
  std::vector<Snapshot> rows = (co_await GetValueAsync(inCountry)).Children();
  // Rows with equal values stay in the order of the query, which is by region.
  std::ranges::stable_sort(rows, std::greater(), [&](const Snapshot& row) { return ToLong(row.Child(orderBy)); });
  // A negative limit is raised to 0 before the cast, which would otherwise make it a huge number
  // and keep every row. The smaller of the two sizes is used, so the list is never padded with
  // empty rows.
  rows.resize(std::min(rows.size(), static_cast<size_t>(std::max(limit.Result(), 0))));
  co_return rows;
}

}  // namespace zembrel::social
