/*
 * Supplies the root reference and the one path too deep for a short inline function.
 */
#include "social/backend/db_cache.h"

#include "platform/database.h"
#include "social/backend/keys.h"

namespace zembrel::social::DBCache {

DbRef Root() { return platform::RealtimeClient().Root(); }

// For "u1" and "2024-7" this is weeklyUserLeaderboard/user/u1/data/2024-7/weeklyScore.
DbRef WeeklyScore(const std::string& userId, const std::string& weeklyKey) {
  return WeeklyUserLeaderboard().Child(JoinKeys({"user", userId, "data", weeklyKey, "weeklyScore"}));
}

}  // namespace zembrel::social::DBCache
