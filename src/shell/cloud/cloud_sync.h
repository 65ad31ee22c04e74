#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/async/task.h"

// Keeps the registered save record and the signed-in player's cloud record in step. None of these saves the record.
// A task here fails with `Offline`, having changed nothing, when it needs the service and cannot reach it.
namespace zembrel::shell {

// Stores a field of the player's record together with its copies on the boards and in the clan, and the clan's sums.
using ProgressWriter = std::function<Task<>(std::string field, std::int64_t value)>;

// The merge: of each counter, and of each day's wins, both sides get the larger. Also counts a new UTC day as a login.
Task<> SetCloudDataSync(ProgressWriter writeProgress);

// Mirrors later cloud changes into the save record and the player's statistics. It never lowers saved progress: a
// refused write rolls back, and would otherwise take the local value with it.
Subscriptions SubscribeData();

// Replaces a generated name ("Player_a1B2c") by a random first name.
Task<> FirstTimeRename();

// Gives the mini-games' purse its first coins, unless it exists.
Task<> GrantStartingCoins();

Task<> LoadWinningStreak();

}  // namespace zembrel::shell
