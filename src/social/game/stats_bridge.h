#pragma once

#include <cstdint>

#include "engine/async/task.h"
#include "social/backend/records.h"

// Carries the game's `kProgressFields` into the database. Each call is one commit that sets the value in the
// player's record, member record and board rows (making the rows if there are none), and moves the clan's sums by the
// difference. Calls take turns, so they may be started one after another and forgotten.
namespace zembrel::social {

Task<> SetBestScoreAsync(int newBestScore);
Task<> SetGemAsync(int newGem);
Task<> SetTotalScoreAsync(std::int64_t newTotalScore);
Task<> SetAdventureLevelAsync(int newAdventureLevel);
// Any of the four, by its name.
Task<> SetProgressFieldAsync(std::string field, std::int64_t value);

}  // namespace zembrel::social
