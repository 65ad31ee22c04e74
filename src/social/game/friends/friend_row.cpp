// The game's version of the friend row. Templates choose it by name.
#include "social/ui/core/display_text.h"
#include "social/ui/friends/friend_leaderboard_list_item.h"

namespace zembrel::social {
namespace {

// Shows the adventure level that the friend is playing, and ranks by it: the player's own level is the same for
// everyone in this game.
class FriendLeaderboardListItem_New : public FriendLeaderboardListItem {
 public:
  void Refresh(int newIndex, const FriendUserInfo& player) override {
    FriendLeaderboardListItem::Refresh(newIndex, player);
    levelText->SetText(std::to_string(ShownLevel()));
  }
  std::int64_t ShownLevel() const override { return LevelNumber(SafeGetInt(Data().Dic(), "adventureLevel")); }
};

}  // namespace

ZEMBREL_COMPONENT(FriendLeaderboardListItem_New);

}  // namespace zembrel::social
