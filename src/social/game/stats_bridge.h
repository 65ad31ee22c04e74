#pragma once

#include <cstdint>

#include "engine/async/task.h"
#include "social/backend/records.h"

// Carries the game's `kProgressFields` into the database. Each call is one commit that sets the value in the
// player's record, member record and board rows (making the rows if there are none), and moves the clan's sums by the
// difference. Calls take turns, so they may be started one after another and forgotten.
namespace zembrel::social {

// What becomes of a value below the stored one. For a value from the save record, it means that this device is behind.
// A commit that the service refuses (made from an old copy, or for a clan that the player has since joined, left or
// been kicked from) is made once more from the record as it is then, unless a newer call of that field has been made;
// that second try skips a lower value whichever is asked, so a value stored meanwhile from elsewhere is never lowered.
enum class IfLower { Store, Skip };

Task<> SetBestScoreAsync(int newBestScore, IfLower ifLower = IfLower::Store);
Task<> SetGemAsync(int newGem, IfLower ifLower = IfLower::Store);
Task<> SetTotalScoreAsync(std::int64_t newTotalScore, IfLower ifLower = IfLower::Store);
Task<> SetAdventureLevelAsync(int newAdventureLevel, IfLower ifLower = IfLower::Store);
// Any of the four, by its name. A lower value is skipped.
Task<> RaiseProgressFieldAsync(std::string field, std::int64_t value);

}  // namespace zembrel::social
