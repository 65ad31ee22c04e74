/*
 * Carries the component macros for the clan list and its rows.
 */
#include "social/ui/clans/clan_list_item.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ClanListView);
ZEMBREL_COMPONENT(ClanListItem);
ZEMBREL_COMPONENT(ClanLeaderboardListItem);

}  // namespace zembrel::social
