// The game's version of the friend row. Templates choose it by name.
#include "social/ui/core/display_text.h"
#include "social/ui/friends/friend_leaderboard_list_item.h"

namespace zembrel::social {
namespace {

// Shows the adventure level that the friend is playing.
class FriendLeaderboardListItem_New : public FriendLeaderboardListItem {
 public:
  void Refresh(int newIndex, const FriendUserInfo& player) override {
    FriendLeaderboardListItem::Refresh(newIndex, player);
    levelText->SetText(std::to_string(LevelNumber(SafeGetInt(player.Dic(), "adventureLevel"))));
  }
};

}  // namespace

ZEMBREL_COMPONENT(FriendLeaderboardListItem_New);

}  // namespace zembrel::social
