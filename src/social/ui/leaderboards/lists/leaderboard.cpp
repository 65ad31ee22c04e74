/*
 * Registers the two loaders and the two lists of cached entries as components.
 */
#include "social/ui/leaderboards/lists/leaderboard.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(UserLeaderboard);
ZEMBREL_COMPONENT(ClanLeaderboard);
ZEMBREL_COMPONENT(CacheUserLeaderboardListView);
ZEMBREL_COMPONENT(CacheClanLeaderboardListView);

}  // namespace zembrel::social
