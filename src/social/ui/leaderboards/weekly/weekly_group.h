#pragma once

#include <string>
#include <vector>

#include "social/ui/leaderboards/data/leaderboard_info_ex.h"

namespace zembrel::social {

using WeeklyGroup = std::vector<UserLeaderboardInfoEx>;

// The share of a new group that is drawn from this month's board, the player included.
inline constexpr int kMonthlyPicks = 10;

// weeklyUserLeaderboard/user/<uid>/data, of the signed-in player.
DbRef OwnWeeklyData();

// The player's group of that week with that week's scores, highest first. It is drawn and stored if there is none.
// Raises `TimedOut` after the network timeout.
Task<WeeklyGroup> LoadWeeklyGroup(std::string weekKey, int groupSize, int monthlyPicks = kMonthlyPicks);

// For a step that a lost connection may end: a failure is logged, a lost or silent link as a warning, and gives false.
// One that is cancelled, or whose screen has gone, stays so.
Task<bool> TryWeeklyStep(Task<> step);

}  // namespace zembrel::social
