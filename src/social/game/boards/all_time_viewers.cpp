/*
 * Puts the all-time boards in one compile-time table: players or clans, over world, country or
 * local scope, each row naming the stored field that ranks it. The table is then the template
 * argument of a single constant object.
 */
#include "social/ui/leaderboards/data/leaderboard_viewer.h"

namespace zembrel::social {
namespace {

using enum Ranked;
using enum BoardScope;
using enum OwnValue;

// A clan's adventure level is the sum of its members'.
constexpr BoardKind kAllTimeBoards[] = {
    {"BestWorldLeaderboardViewer", Players, World, "bestScore", WorldBoard, false},
    {"BestCountryLeaderboardViewer", Players, Country, "bestScore", WorldBoard, false},
    {"BestLocalLeaderboardViewer", Players, Local, "bestScore", WorldBoard, false},
    {"UserWorldLeaderboardViewer", Players, World, "adventureLevel"},
    {"UserCountryLeaderboardViewer", Players, Country, "adventureLevel"},
    {"UserLocalLeaderboardViewer", Players, Local, "adventureLevel"},
    {"ClanWorldLeaderboardViewer", Clans, World, "adventureLevel"},
    {"ClanCountryLeaderboardViewer", Clans, Country, "adventureLevel"},
    {"ClanLocalLeaderboardViewer", Clans, Local, "adventureLevel", WorldBoard},
};
// Nothing else here refers to this object, so what it does comes from its type and its
// construction.
const ViewerClasses<kAllTimeBoards> kAllTimeViewers;

}  // namespace
}  // namespace zembrel::social
