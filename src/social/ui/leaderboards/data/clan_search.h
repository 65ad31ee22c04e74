#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/backend/records.h"

namespace zembrel::social::ClanExtensions {

// The most close matches that one search gives.
inline constexpr size_t kResultLimit = 100;

// For an empty text: the best clans by score, lowest first, without the player's own. Otherwise the clans of exactly
// that name, then those with a name close to it, each once. Close names are looked for among the newest 300 clans, in
// a file that is renewed every 60 days.
Task<std::vector<ClanLeaderboardInfo>> SearchAsync(std::string filter);

}  // namespace zembrel::social::ClanExtensions
