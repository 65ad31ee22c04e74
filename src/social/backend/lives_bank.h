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
// Takes the `num` oldest, or as many as there are.
Task<> UseLivesBankItemsAsync(int num);

}  // namespace zembrel::social::User
