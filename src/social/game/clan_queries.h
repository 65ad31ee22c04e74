#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/records.h"

namespace zembrel::social {

// Of the device's location. Fails as the geolocation service does.
Task<std::string> GetCountryCode();

// The clan boards as the game lists them. Searching, suggestions, single clans and their messages are in
// social/backend/clan.h, the raw boards in leaderboards.h and the kick in clan_membership.h.
namespace ClanQueries {

// Highest first. Each stays synced from then on.
Task<std::vector<ClanLeaderboardInfo>> GetLeaderboardAsync(std::string orderBy);
Task<std::vector<ClanLeaderboardInfo>> GetLeaderboardAsync(std::string region, std::string orderBy);
Task<std::vector<ClanLeaderboardInfo>> GetCountryLeaderboardAsync(std::string region, std::string orderBy);
// Lowest first, and of the player's own region even if the player's clan has another.
Task<Snapshot> GetLocalLeaderboardAsync(std::string orderBy);

}  // namespace ClanQueries

}  // namespace zembrel::social
