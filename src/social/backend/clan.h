#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/records.h"

// Reading clans, and the index of their names. The clan boards are in leaderboards.h. An id that is empty or is not
// one key names no clan.
namespace zembrel::social::Clan {

// clans/<id> and members/<id>; the snapshot may not exist.
Task<Snapshot> GetBasicInfoAsync(std::string clanId);
Task<Snapshot> GetMembersAsync(std::string clanId);
// The clan with its members. Raises `KeyNotFound` ("Clan not found!").
Task<ClanInfo> GetInfoAsync(std::string clanId);
// The same, but a missing clan is no error, and `Nom` is the number of members that were read.
Task<std::optional<ClanInfo>> FindAsync(std::string clanId);
// The latest messages of a clan's chat, oldest first.
Task<std::vector<Message>> GetMessagesAsync(std::string clanId, int maxNum);

// The clans of exactly this name, oldest first. They are clan records, so they have no score.
Task<std::vector<ClanLeaderboardInfo>> SearchExactAsync(std::string searchText);
// The last rows of the world board: by best score for an empty filter, else by name from the filter on. Lowest first,
// without the player's own clan.
Task<std::vector<ClanLeaderboardInfo>> SearchAsync(std::string filter);

Task<DbQuery> CreateSuggestQuery();
// The largest clans that still have room, fewest members first, without the player's own.
Task<std::vector<ClanLeaderboardInfo>> SuggestAsync();

// Lists a clan under its name, or moves it to `newName` if that is given. Several clans may share a name. These end
// when the write has been started.
Task<> UpdateClanName(std::string clanName, std::string clanId, std::string newName = {});
Task<> RemoveClanNameFromClanNames(std::string clanName, std::string clanId);
// For after a commit that may have deleted the clan.
Task<> UnindexIfDeletedAsync(ClanInfo clan);

}  // namespace zembrel::social::Clan
