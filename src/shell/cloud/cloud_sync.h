#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/async/task.h"

// Keeps the registered save record and the signed-in player's cloud record in step. None of these saves the record.
// A task here fails with `Offline` when it needs the service and cannot reach it, having changed nothing unless it says
// otherwise.
namespace zembrel::shell {

// Stores a field of the player's record together with its copies on the boards and in the clan, and the clan's sums.
using ProgressWriter = std::function<Task<>(std::string field, std::int64_t value)>;

// The merge: of each counter, and of each day's wins, both sides get the larger. Also counts a new UTC day as a login.
Task<> SetCloudDataSync(ProgressWriter writeProgress);

// While the service is out of reach, takes the larger counters from its last known state, and writes nothing. Play that
// went on from a lost save's zeros would otherwise queue those over the cloud's values. Never fails with `Offline`.
Task<> RaiseCountersFromCache();

// Merges the wins by day alone, as soon as the service can be reached. Simply writing them would drop the wins that
// this device has not heard of.
Task<> PublishCompletes();

// Mirrors later cloud changes into the save record and the player's statistics. It never lowers saved progress: a
// refused write rolls back, and would otherwise take the local value with it. A list of this year's wins that another
// device wrote is merged as a start merges it, so that a win that its write left out goes back into it.
Subscriptions SubscribeData();

// Replaces a generated name ("Player_a1B2c") by a random first name.
Task<> FirstTimeRename();

// Gives the mini-games' purse its first coins, unless it exists.
Task<> GrantStartingCoins();

// The cloud's streak into the record, as the link gives it: offline, the cache's.
Task<> LoadWinningStreak();
// The same, but offline it fails with `Offline` once it has shown the cache's, so that a step repeated while offline
// reads it again as the link comes back.
Task<> LoadCurrentWinningStreak();

}  // namespace zembrel::shell
