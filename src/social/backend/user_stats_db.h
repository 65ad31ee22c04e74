#pragma once

#include "engine/async/task.h"
#include "social/backend/user.h"

// userStats/<player>: the lifetime figures that a profile shows. Each is written where it changes.
namespace zembrel::social::UserStatsDB {

inline DbRef Reference() { return User::Stats(); }
inline DbRef TotalScore() { return Reference().Child("totalScore"); }
inline DbRef BestScore() { return Reference().Child("bestScore"); }
inline DbRef Gem() { return Reference().Child("gem"); }
// Adventure levels won.
inline DbRef Level() { return Reference().Child("level"); }
inline DbRef FirstTryWins() { return Reference().Child("firstTryWins"); }
inline DbRef HighestCombo() { return Reference().Child("highestCombo"); }
inline DbRef LoginDays() { return Reference().Child("loginDays"); }
inline DbRef HelpsReceived() { return Reference().Child("helpsReceived"); }
inline DbRef HelpsMade() { return Reference().Child("helpsMade"); }

// Tests false for a player who has no statistics yet.
Task<FieldMap> GetDicAsync();

}  // namespace zembrel::social::UserStatsDB
