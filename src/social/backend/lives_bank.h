#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/records.h"

// Lives that clan mates and friends have given wait here until the player takes them.
namespace zembrel::social::User {

// Oldest first.
Task<std::vector<LivesBankItemInfo>> ListLivesBankAsync();
// Takes that life, if it is still there.
Task<> UseLivesBankItemAsync(std::string itemId);
// Takes the `num` oldest, or as many as there are.
Task<> UseLivesBankItemsAsync(int num);

}  // namespace zembrel::social::User
