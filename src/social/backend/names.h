#pragma once

#include <string>
#include <string_view>

#include "engine/async/task.h"
#include "realtime/model/account.h"

namespace zembrel::social {

// The rule for the names of players and clans: letters of any script, the digits 0 to 9, blanks and _ - . ! ?
// Combining marks, joiners and letters that show nothing are refused. The limits count UTF-16 units and are inclusive.
bool MatchesNameRule(std::string_view name, int minLength, int maxLength);
// With the operator's limits.
Task<bool> IsNameLegal(std::string newName);

// The account's own name, or else one such as "Player_a1B2c".
std::string GetDisplayName(const realtime::Account& user, std::string_view prefix = "Player", size_t idLen = 5);

}  // namespace zembrel::social
