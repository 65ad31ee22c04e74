// The plain lists of entries, and their rows. Templates choose them by name.
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"
#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"

namespace zembrel::social {
namespace {

class UserLeaderboardListView : public LeaderboardListView<UserLeaderboardInfoEx> {};
class UserLeaderboardListViewEx : public LeaderboardListView<UserLeaderboardInfoEx> {};
class ClanLeaderboardListViewEx : public LeaderboardListView<ClanLeaderboardInfoEx> {};

class ClanLeaderboardListItemEx : public ClanBoardListItem<ClanLeaderboardInfoEx> {};

}  // namespace

ZEMBREL_COMPONENT(UserLeaderboardListView);
ZEMBREL_COMPONENT(UserLeaderboardListViewEx);
ZEMBREL_COMPONENT(ClanLeaderboardListViewEx);
ZEMBREL_COMPONENT(ClanLeaderboardListItemEx);

}  // namespace zembrel::social
