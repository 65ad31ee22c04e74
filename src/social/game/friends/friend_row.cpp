// The game's version of the friend row. Templates choose it by name.
#include "social/ui/friends/friend_leaderboard_list_item.h"

namespace zembrel::social {
namespace {

// Shows the adventure level that the friend is playing; stored levels count from 0.
class FriendLeaderboardListItem_New : public FriendLeaderboardListItem {
 public:
  void Refresh(int newIndex, const FriendUserInfo& player) override {
    FriendLeaderboardListItem::Refresh(newIndex, player);
    levelText->SetText(std::to_string(std::int64_t{SafeGetInt(player.Dic(), "adventureLevel")} + 1));
  }
};

}  // namespace

ZEMBREL_COMPONENT(FriendLeaderboardListItem_New);

}  // namespace zembrel::social
