#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/records.h"

// Lives that clan mates and friends have given wait here until the player takes them.
namespace zembrel::social::User {

// Oldest first.
Task<std::vector<LivesBankItemInfo>> ListLivesBankAsync();
// Takes that life, if it is still there. A row that no life in the bank covers any more (another device of the account
// took it) is removed, and the call fails with ErrorCode::NotEnough. Each withdrawal also removes the other rows that
// the count no longer covers.
Task<> UseLivesBankItemAsync(std::string itemId);
// The same, unless the player has `mostLives` lives or more when the use has its turn: then nothing is taken, and the
// answer is false. So quick taps on several rows stop at the cap.
Task<bool> UseLivesBankItemBelowAsync(std::string itemId, int mostLives);
// Takes the `num` oldest, or as many as there are.
Task<> UseLivesBankItemsAsync(int num);

}  // namespace zembrel::social::User
