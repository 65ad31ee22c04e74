#pragma once

#include <functional>
#include <memory>

#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "social/backend/friend_records.h"
#include "social/ui/core/hooks.h"
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {

// Opens the menu at `menuSpot`, and then the player's profile unless the menu was dismissed. The signed-in player's own
// profile needs `stats`.
template <class T>
Task<> OfferProfileAsync(T player, Ref<Object> menuSpot, std::shared_ptr<IUserStatsProvider> stats);

// A player on a board. A tap offers the profile of the player whom the row showed at that moment. The player's own
// row shows the name and picture of the record as it is now.
//
// Fields, with those of LeaderboardListItem: userNameText, clanNameText (hidden without a clan), levelText (the ranking
// value), avatarImg, frameImg, viewBtnPos (where the menu opens). Optional: rankText, clanIconImg, defaultClanIcon (for
// a player without a clan; with none the image is switched off), userStatsProvider, frameDecoration, badgeDecoration,
// nameTextDecoration.
template <class T>
class PlayerListItem : public LeaderboardListItem<T>, public IClickHandler {
 public:
  static void Describe(Fields<PlayerListItem>& f);

  void Refresh(int newIndex, const T& player) override;
  void OnPointerClick(const PointerEvent& event) override { OnClickAsync().Forget(); }

 protected:
  virtual Task<> OnClickAsync();

  Ref<Text> rankText;
  Ref<Text> levelText;
  Ref<Object> viewBtnPos;

 private:
  Ref<Image> clanIconImg;
  Ref<Image> avatarImg;
  Ref<Image> frameImg;
  Ref<Text> userNameText;
  Ref<Text> clanNameText;
  Sprite defaultClanIcon;
  std::shared_ptr<IUserStatsProvider> userStatsProvider;
  Ref<Object> frameDecoration;
  Ref<Object> badgeDecoration;
  Ref<Object> nameTextDecoration;
  Subscription ownLook;
};

extern template class PlayerListItem<UserLeaderboardInfoEx>;
extern template class PlayerListItem<UserDataCache>;
extern template class PlayerListItem<FriendUserInfo>;

class UserLeaderboardListItem : public PlayerListItem<UserLeaderboardInfoEx> {};

class CacheUserLeaderboardListItem : public PlayerListItem<UserDataCache> {
 public:
  // Optional; runs before the menu opens.
  std::function<bool()> checkIsOnTopPart;

 protected:
  Task<> OnClickAsync() override;
};

// The row of the weekly and monthly lists. Each refresh puts it back to full size.
class UserLeaderboardListItemEx : public UserLeaderboardListItem {
 public:
  void Refresh(int newIndex, const UserLeaderboardInfoEx& player) override;

  // For derived rows; this one calls neither.
  std::function<bool()> checkIsOnTopPart;
  std::function<bool()> checkIsWeekly;
};

}  // namespace zembrel::social
