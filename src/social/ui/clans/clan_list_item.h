#pragma once

#include "social/ui/core/list_view.h"
#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"

namespace zembrel::social {

class ClanListView : public ScrollRectListView<ClanLeaderboardInfoEx> {};

// A clan in a list of search results or suggestions.
class ClanListItem : public ClanBoardListItem<ClanLeaderboardInfoEx> {};

// The same on a board, where its template gives it a rankText.
class ClanLeaderboardListItem : public ClanListItem {};

}  // namespace zembrel::social
