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

}  // namespace zembrel::social
