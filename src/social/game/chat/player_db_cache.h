#pragma once

#include <string>

#include "engine/async/task.h"

// The player's name, kept current from start-up on, for the rows of the chats.
namespace zembrel::social::PlayerDBCache {

Task<> InitCache();
// Empty until `InitCache` has ended.
std::string PlayerName();

}  // namespace zembrel::social::PlayerDBCache
