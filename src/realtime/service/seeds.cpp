/*
 * Works out which starting limits and switches a tree lacks, as one update that the caller stores.
 * Two tables of constants, one for each node, are compared key by key with what the tree holds,
 * and nothing is written here.
 */
#include "realtime/service/seeds.h"

namespace zembrel::realtime {
namespace {

// Each entry becomes a child of `env` under the name given here, so renaming one seeds a new child
// and leaves the old one in the stores that have it.
Value Limits() {
  return Value::Of({
      {"clanCapacity", 30},
      {"clanCreateCost", 100},
      {"clanSearchStrMinLength", 3},
      {"clanSuggestedListMaxLength", 30},
      {"clansLeaderboardQueryLimit", 50},
      {"friendCardDonationRequestsTotal", 3},
      {"friendLifeDonationRequestsTotal", 3},
      {"helpRequestCooldown", 4.0},  // hours
      {"helpsPerRequest", 5},
      {"lifeBankCapacity", 10},
      {"lifeRecoveryMinutes", 30},
      {"maxDescLength", 120},
      {"maxLives", 5},
      {"maxMsgLength", 200},
      {"maxNameLength", 16},
      {"minDescLength", 0},
      {"minNameLength", 3},
      {"msgCooldown", 1000},  // milliseconds
      {"recommendedFriendsCount", 10},
      {"rejoinClanCooldown", 24.0},  // hours
      {"renameReward", 100},
      {"usersLeaderboardQueryLimit", 100},
      {"usersLeaderboardThresholdLevel", 1},
      {"weeklyActiveTeamPoolSize", 200},
      {"weeklyActiveUserPoolSize", 1000},
  });
}

Value Switches() {
  return Value::Of({
      {"InterDisplayInterval", 3},
      {"NativeADSwitch", 1},
      {"ClassicDifficultyConfig", 0},
      {"FirstGameWithEmptyBoard", 0},
      {"RandomUsePutable", 1},
      {"EnterGameAnimation", 1},
      {"CustomizeVFX", 1},
      {"PixelArtBoard", 1},
      {"ShowBgInter", 0},
  });
}

}  // namespace

Update MissingSeeds(const Tree& tree) {
  Update update;
  for (const auto& [node, seeds] : {std::pair(Path("env"), Limits()), std::pair(Path(kRemoteConfigNode), Switches())}) {
    const Value stored = tree.Read(node);
    for (const auto& [key, value] : seeds.Children()) {
      // Only a null child is seeded, so a stored value stays even when it differs from the table.
      // If `env` holds just maxLives = 7, the update carries the other 24 limits and leaves the 7
      // alone.
      if (stored[key].IsNull()) update[(node / key).ToString()] = value;
    }
  }
  return update;
}

}  // namespace zembrel::realtime
