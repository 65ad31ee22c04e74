#pragma once

#include <string>

#include "engine/async/task.h"
#include "engine/core/date_time.h"

// The monthly boards, the weekly score and the week's pools of active players and clans. `timeStamp` chooses the month
// or week. The monthly and weekly scores are added by the service, so two devices that add at the same moment both
// count, and each is safe in the queue as soon as the call returns.
namespace zembrel::social::User {

// These three end when their writes have been started.
Task<> UpdateUserMonthlyScore(std::string uid, DateTime timeStamp, int incValue);
Task<> UpdateClansMonthlyScore(std::string cid, DateTime timeStamp, int incValue);
// A score also enters the player and the player's clan in the week's pools, while those have room, unless they are
// there already. Each run looks once a week, and again at the next score if the pools could not be read (offline).
Task<> UpdateUserWeeklyScore(std::string uid, DateTime timeStamp, int incValue);

Task<> UpdateMonthlyUsersLeaderboard(std::string uid, int value, DateTime timeStamp, std::string monthly);
Task<> UpdateMonthlyClansLeaderboard(std::string cid, int value, DateTime timeStamp, std::string monthly);
// `count` is the pool's size with this entry.
void UpdateUserToWeeklyActivePool(const std::string& uid, DateTime timeStamp, int count);
void UpdateTeamToWeeklyActivePool(const std::string& cid, DateTime timeStamp, int count);

}  // namespace zembrel::social::User
