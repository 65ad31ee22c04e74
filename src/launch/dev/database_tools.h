#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"

// The developer's operations on the database. The service refuses writes to other players' data, and reads of whole
// tables, unless the player has the developer's right.
namespace zembrel::launch::dev {

// Lowers the world's best player to 20 points.
Task<> SetPlayerScore();
// Lowers that player to 10 points, on the boards too. Throws InvalidArgument unless the text is a single key.
Task<> SetBestScore(std::string userId);
// Raises that player on the world board, and logs the record.
Task<> TestUser(std::string userId);
// Deletes the signed-in player and this device's settings.
Task<> DeleteUserData();
// Removes the fallback pool, and writes the best 50 players and clans to Resources/fallbackPool.json in the data
// folder.
Task<> SaveFallbackPoolFile();
// Rebuilds the index of clan names.
Task<> ClanNameTest();

// The distinct names of all clans.
Task<std::vector<std::string>> ReadClanNames();
// Logs how each of the two measures of the clan search ranks the names.
void LogClanMatches(const std::vector<std::string>& names, const std::string& query);

}  // namespace zembrel::launch::dev
