#include "social/ui/leaderboards/rows/user_rows.h"

#include "engine/core/log.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/core/portrait.h"
#include "social/ui/profile/open_profile.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {
namespace {

int RankingValue(const IOrderBy& entry) { return entry.OrderBy(); }
int RankingValue(const FriendUserInfo& player) { return player.Level(); }

template <class T>
Task<> ToOthersProfileAsync(T player, std::shared_ptr<IUserStatsProvider> stats) {
  StatsSource getStats;
  // Only rows of records fall back on the provider for a player who has no statistics; rows of entries do not.
  constexpr bool kAsksProvider = !std::is_same_v<T, UserLeaderboardInfoEx>;
  if (kAsksProvider && stats) getStats = std::bind_front(&IUserStatsProvider::GetOtherStatsAsync, stats);
  try {
    co_await WithPrompt(ToProfileOfAsync(player, getStats));
  } catch (const std::exception& error) {
    LogError("Failed to open profile panel");
    LogError("{}", error.what());
  }
}

}  // namespace

template <class T>
Task<> OfferProfileAsync(T player, Ref<Object> menuSpot, std::shared_ptr<IUserStatsProvider> stats) {
  if (co_await ShowPopupMenuAsync("ViewProfilePanel", menuSpot) == PopupMenuPanel::kNothing) co_return;
  co_await (player.Id() == User::Id() ? ShowOwnProfileAsync(stats) : ToOthersProfileAsync(player, stats));
}

template <class T>
void PlayerListItem<T>::Describe(Fields<PlayerListItem>& f) {
  f.template Base<LeaderboardListItem<T>>()
      .Add(FIELD(rankText))
      .Add(FIELD(clanIconImg))
      .Add(FIELD(avatarImg))
      .Add(FIELD(frameImg))
      .Add(FIELD(userNameText))
      .Add(FIELD(clanNameText))
      .Add(FIELD(levelText))
      .Add(FIELD(defaultClanIcon))
      .Add(FIELD(viewBtnPos))
      .Add(FIELD(userStatsProvider))
      .Add(FIELD(frameDecoration))
      .Add(FIELD(badgeDecoration))
      .Add(FIELD(nameTextDecoration));
}

template <class T>
void PlayerListItem<T>::Refresh(int newIndex, const T& player) {
  LeaderboardListItem<T>::Refresh(newIndex, player);
  if (rankText) rankText->SetText(std::to_string(newIndex + 1));
  if (clanIconImg) {
    const Sprite icon =
        player.ClanIcon().empty() ? defaultClanIcon : Container::Instance()->GetClanIcon(player.ClanIcon());
    clanIconImg->SetSprite(icon);
    clanIconImg->SetEnabled(static_cast<bool>(icon));
  }
  userNameText->SetText(ToRTLString(player.Name()));
  ShowPortrait(*avatarImg, *frameImg, player);
  ownLook = player.Id() == User::Id() ? FollowOwnLook(*userNameText, *avatarImg, *frameImg) : Subscription();
  clanNameText->GetObject().SetActive(!player.ClanName().empty());
  clanNameText->SetText(ToRTLString(player.ClanName()));
  levelText->SetText(std::to_string(RankingValue(player)));
  for (const Ref<Object>& decoration : {frameDecoration, badgeDecoration, nameTextDecoration}) {
    InitDecoration(decoration, player.Id());
  }
}

template <class T>
Task<> PlayerListItem<T>::OnClickAsync() {
  // By value: the list may give this row to another player while the menu is open.
  return OfferProfileAsync(this->Data(), viewBtnPos, userStatsProvider);
}

Task<> CacheUserLeaderboardListItem::OnClickAsync() {
  if (checkIsOnTopPart) checkIsOnTopPart();
  return PlayerListItem::OnClickAsync();
}

void UserLeaderboardListItemEx::Refresh(int newIndex, const UserLeaderboardInfoEx& player) {
  UserLeaderboardListItem::Refresh(newIndex, player);
  GetObject().SetLocalScale(1);
}

template Task<> OfferProfileAsync(UserLeaderboardInfoEx, Ref<Object>, std::shared_ptr<IUserStatsProvider>);
template class PlayerListItem<UserLeaderboardInfoEx>;
template class PlayerListItem<UserDataCache>;
template class PlayerListItem<FriendUserInfo>;

ZEMBREL_COMPONENT(UserLeaderboardListItem);
ZEMBREL_COMPONENT(UserLeaderboardListItemEx);
ZEMBREL_COMPONENT(CacheUserLeaderboardListItem);

}  // namespace zembrel::social
