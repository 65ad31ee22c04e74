#pragma once

#include <string>
#include <utility>

#include "engine/async/task.h"
#include "engine/core/date_time.h"
#include "social/backend/values.h"

// The monthly boards, the weekly score and the week's pools of active players and clans. `timeStamp` chooses the month
// or week. The monthly and weekly scores are added by the service, so two devices that add at the same moment both
// count, and each is safe in the queue as soon as the call returns.
namespace zembrel::social::User {

// These two end when their writes have been started.
Task<> UpdateUserMonthlyScore(std::string uid, DateTime timeStamp, int incValue);
Task<> UpdateClansMonthlyScore(std::string cid, DateTime timeStamp, int incValue);
// A player's first score of a week on this device also looks at the week's pools: it enters the player where the
// player is not and there is room, and then, if the player was not in the user pool, the player's clan in the same
// way. So a clan that a member joins after that look is entered by another member's look, or not that week. Offline
// the look waits for the link. A look that fails otherwise, or that finds another player signed in when it comes to
// write, is made again by that player's next score. The device keeps, across runs, the last four weeks it has looked at
// for each player, whatever other players do on it, so it raises a pool's count at most once for a player in those
// weeks; another device of the player looks once more. The call ends when the look has started its writes.
Task<> UpdateUserWeeklyScore(std::string uid, DateTime timeStamp, int incValue);
// Its two halves, for a score that goes in a larger write: the addition to the week's score, and then the look.
std::pair<DbRef, Value> UserWeeklyScoreAddition(const std::string& uid, DateTime timeStamp, int incValue);
Task<> LookAtWeeklyPools(std::string uid, DateTime timeStamp);

Task<> UpdateMonthlyUsersLeaderboard(std::string uid, int value, DateTime timeStamp, std::string monthly);
Task<> UpdateMonthlyClansLeaderboard(std::string cid, int value, DateTime timeStamp, std::string monthly);
// `count` is the pool's size with this entry.
void UpdateUserToWeeklyActivePool(const std::string& uid, DateTime timeStamp, int count);
void UpdateTeamToWeeklyActivePool(const std::string& cid, DateTime timeStamp, int count);

}  // namespace zembrel::social::User
