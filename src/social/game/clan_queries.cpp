/*
 * Lists the clan boards by building a query for all clans, a region or a country and reading it.
 * Three of the lists pass through ListHighestFirst, which waits for the query, keeps it synced and
 * reads its rows as records. The local board first looks up the player's region and returns the
 * plain snapshot.
 */
#include "social/game/clan_queries.h"

#include "engine/core/shared.h"
#include "services/geolocation.h"
#include "social/backend/leaderboards.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

Task<std::vector<ClanLeaderboardInfo>> ListHighestFirst(Task<DbQuery> building) {
  const DbQuery query = co_await building;
  query.KeepSynced(true);
  co_return co_await GetLeaderboardAsync<ClanLeaderboardInfo>(query);
}

}  // namespace

Task<std::string> GetCountryCode() {
  const auto place = co_await Provided<services::WebIpGeolocation>().GetAsync();
  co_return place->CountryCode();
}

Task<std::vector<ClanLeaderboardInfo>> ClanQueries::GetLeaderboardAsync(std::string orderBy) {
  return ListHighestFirst(Clan::CreateLeaderboardQuery(orderBy));
}

// Both arguments are strings, so swapped ones would still compile: the region comes first.
Task<std::vector<ClanLeaderboardInfo>> ClanQueries::GetLeaderboardAsync(std::string region, std::string orderBy) {
  return ListHighestFirst(Clan::CreateLeaderboardQuery(region, orderBy));
}

Task<std::vector<ClanLeaderboardInfo>> ClanQueries::GetCountryLeaderboardAsync(std::string region,
                                                                               std::string orderBy) {
  return ListHighestFirst(Clan::CreateCountryLeaderboardQuery(region, orderBy));
}

// The order is used only after a wait, so it is taken by value.
Task<Snapshot> ClanQueries::GetLocalLeaderboardAsync(std::string orderBy) {
  const std::string region = co_await GetStringValueAsync(User::Region());
  co_return co_await GetSyncedAsync(co_await Clan::CreateLeaderboardQuery(region, orderBy));
}

}  // namespace zembrel::social
