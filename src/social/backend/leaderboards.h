#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/values.h"

// The all-time boards. A query holds the rows with the greatest values of `orderBy`, as many as the operator allows,
// lowest first. The `Get` operations read it once and keep it synced from then on. A region text without three parts
// is its own country.
namespace zembrel::social::User {

Task<DbQuery> CreateLeaderboardQuery(std::string orderBy);
Task<DbQuery> CreateLeaderboardQuery(std::string region, std::string orderBy);
Task<DbQuery> CreateCountryLeaderboardQuery(std::string region, std::string orderBy);

Task<Snapshot> GetWorldLeaderboardAsync(std::string orderBy);
Task<Snapshot> GetLocalLeaderboardAsync(std::string orderBy);
Task<Snapshot> GetCountryLeaderboardAsync(std::string orderBy);

// Copies the name, icon, member count and score of a clan's world row to its country row.
Task<> CreateCountryClanLeaderboardAsync(Snapshot worldRow, std::string countryCode, std::string cid);

}  // namespace zembrel::social::User

namespace zembrel::social::Clan {

Task<DbQuery> CreateLeaderboardQuery(std::string orderBy);
Task<DbQuery> CreateLeaderboardQuery(std::string region, std::string orderBy);
Task<DbQuery> CreateCountryLeaderboardQuery(std::string region, std::string orderBy);

Task<Snapshot> GetWorldLeaderboardAsync(std::string orderBy);
// Of the region of the player's clan, or else of the player's own.
Task<DbQuery> CreateLocalLeaderboardQuery(std::string orderBy);
Task<Snapshot> GetLocalLeaderboardAsync(std::string orderBy);
// Always of the player's own country.
Task<Snapshot> GetCountryLeaderboardAsync(std::string orderBy);

}  // namespace zembrel::social::Clan

namespace zembrel::social {

// The rows of a world board whose `region` lies in the player's country, highest `orderBy` first, as many as a player
// board's limit. It reads every row of the country.
Task<std::vector<Snapshot>> GetCountryLeaderboardAsync(DbRef board, std::string orderBy);

}  // namespace zembrel::social
