#pragma once

#include "social/ui/core/hooks.h"

namespace zembrel::social {

// The block puzzle's statistics, for the profile screens.
class UserStatsProvider final : public IUserStatsProvider {
 public:
  Task<FieldMap> GetStatsAsync() override;
  // Makes them from that player's record, and stores them as the player's statistics node.
  Task<FieldMap> GetOtherStatsAsync(std::string userId) override;
};

// A statistic as a profile shows it, read as the game reads the player's record: the total score as a 64-bit number and
// every other as an int, a fraction at its nearest whole number and a number past that range as 0.
std::int64_t ShownStatistic(std::string_view name, const Value& stored);

}  // namespace zembrel::social
