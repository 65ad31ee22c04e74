#include "social/ui/friends/friend_leaderboard_list_item.h"

#include "social/backend/clan.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/friends/friends_leaderboard_view.h"
#include "social/ui/friends/user_recommend.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

Ref<FriendsLeaderboardView> ViewOf(const Component& row) {
  return row.GetObject().GetInParents<FriendsLeaderboardView>();
}

}  // namespace

ZEMBREL_COMPONENT(FriendLeaderboardListItem);

void FriendLeaderboardListItem::Describe(Fields<FriendLeaderboardListItem>& f) {
  using Row = FriendLeaderboardListItem;
  f.Base<PlayerListItem<FriendUserInfo>>()
      .Add(FIELD(indexOffset))
      .Add(FIELD(rank))
      .Add(FIELD(levelContainer))
      .Add(FIELD(chatBtn))
      .Add(FIELD(unreadGo))
      .Add(FIELD(unreadCount))
      .Add(FIELD(requestBtn))
      .Add(FIELD(addFriendBtn))
      .Add(FIELD(mutualFriendsCount))
      .Method("OpenChatView", &Row::OpenChatView)
      .Method("ConfirmRequest", &Row::ConfirmRequest)
      .Method("RejectRequest", &Row::RejectRequest)
      .Method("SendRequest", &Row::SendRequest)
      .Method("DismissSuggestedFriend", &Row::DismissSuggestedFriend);
}

void FriendLeaderboardListItem::Refresh(int newIndex, const FriendUserInfo& player) {
  PlayerListItem::Refresh(newIndex, player);
  rankText->SetText(std::to_string(newIndex + indexOffset));

  const bool isSuggestion = !player.IsRequest() && player.Dic().Contains(kSuggestedKey);
  const bool isFriend = !player.IsRequest() && !isSuggestion;
  requestBtn->SetActive(player.IsRequest());
  addFriendBtn->SetActive(isSuggestion);
  for (const Ref<Object>& part : {rank, levelContainer, chatBtn}) part->SetActive(isFriend);

  const int mutualFriends = isSuggestion ? SafeGetInt(player.Dic(), kMutualFriendsKey) : 0;
  mutualFriendsCount->SetText(std::to_string(mutualFriends));
  mutualFriendsCount->GetObject().SetActive(mutualFriends > 0);
  if (!isFriend) return;
  WatchUnread(User::FriendEntry(User::Id(), player.Id()).Child("newMessageCount"));
  WatchClan(player.Id());
}

void FriendLeaderboardListItem::OnDestroy() {
  PlayerListItem::OnDestroy();
  unreadWatch.Dispose();
  clanWatch.Dispose();
}

// A row is refreshed whenever it moves, so the watch lasts until it shows another friend.
void FriendLeaderboardListItem::WatchUnread(const DbRef& count) {
  if (std::exchange(watchedPath, GetPath(count)) == GetPath(count)) return;
  unreadGo->SetActive(false);
  unreadWatch = OnIntValueChangedAsObservable(count).Subscribe([badge = unreadGo, label = unreadCount](int unread) {
    badge->SetActive(unread > 0);
    label->SetText(std::to_string(unread));
  });
}

void FriendLeaderboardListItem::WatchClan(const std::string& friendId) {
  const DbRef clanId = ChildByKey(DBCache::Users(), friendId).Child("clanId");
  if (std::exchange(watchedClanPath, GetPath(clanId)) == GetPath(clanId)) {
    // The same friend again, with data that may be older than what the watch has heard: a row that waited in the pool
    // while he changed clan comes back with the clan of the record he was read with.
    if (heardClanId != Data().ClanId()) ShowClanAsync(friendId, heardClanId).Forget();
    return;
  }
  heardClanId = Data().ClanId();
  clanWatch = OnStrValueChangedAsObservable(clanId).Subscribe([this, friendId](const std::string& id) {
    if (Data().Id() != friendId) return;
    // Back to the clan shown while the read of another is out: that read is stale, so this one is read again.
    if (std::exchange(heardClanId, id) == id && id == Data().ClanId()) return;
    ShowClanAsync(friendId, id).Forget();
  });
}

// Reads of two quick changes may answer in either order; only the last change's read is drawn.
Task<> FriendLeaderboardListItem::ShowClanAsync(std::string friendId, std::string clanId) {
  const ClanInfo clan(co_await WithCancellation(Clan::GetBasicInfoAsync(clanId), DestroyToken()));
  if (Data().Id() != friendId || heardClanId != clanId) co_return;
  FieldMap fields(Data().Dic().Entries());
  fields.Set("clanId", clanId);
  fields.Set("clanName", clan.Dic() ? Value(clan.Name()) : Value());
  fields.Set("clanIcon", clan.Dic() ? Value(clan.Icon()) : Value());
  Refresh(Index(), FriendUserInfo(friendId, fields));
}

void FriendLeaderboardListItem::OpenChatView() {
  Container::Instance()->MainUIStack()->PushAsync<FriendUserInfo>("FriendsChatView", Data()).Forget();
}

void FriendLeaderboardListItem::ConfirmRequest() {
  User::ConfirmFriendRequest(Data().Id());
  ViewOf(*this)->ConfirmRequest(Data());
}

void FriendLeaderboardListItem::RejectRequest() {
  User::RejectFriendRequest(Data().Id());
  ViewOf(*this)->RemovePlayer(Data().Id());
}

void FriendLeaderboardListItem::SendRequest() {
  FriendOffers::MarkRequestSent(Data().Id());
  SendUnawaited(User::SendFriendRequest(Data().Id()));
  ViewOf(*this)->RemoveSuggestion(Data().Id());
}

void FriendLeaderboardListItem::DismissSuggestedFriend() {
  FriendOffers::Dismiss(Data().Id());
  ViewOf(*this)->RemoveSuggestion(Data().Id());
}

}  // namespace zembrel::social
