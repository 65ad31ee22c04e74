/*
 * Lists the friends whose number of copies of one card passes `IsListed`, and follows friendships
 * as they come and go. The card has to be set before the panel is entered, because friends are
 * checked against it as they are reported. `friendIds` and the filter are shared by these steps:
 * the first tells whether a friend is still wanted after a slow read, the second is applied again
 * whenever a row comes or goes.
 */
#include "social/ui/friends/cards/friend_card_views.h"

#include "social/backend/friends.h"
#include "social/ui/core/container.h"
#include "social/ui/friends/daily_allowances.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(FriendCardRequestView);
ZEMBREL_COMPONENT(FriendCardSendView);

void FriendCardRequestView::Describe(Fields<FriendCardRequestView>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(friendsListView))
      .Add(FIELD(searchField))
      .Add(FIELD(clearSearchTextBtn))
      .Add(FIELD(nobody));
}

Task<> FriendCardRequestView::OnEnter(CancellationToken token) {
  OnNameSearch(*this, searchField, *clearSearchTextBtn, [this](const std::string& text) { Search(text); });
  // Not awaited, so entering the panel does not wait for the friends.
  WatchFriends().Forget();
  return UIPanel::OnEnter(std::move(token));
}

Task<> FriendCardRequestView::WatchFriends() {
  // Leaving the panel during this wait ends the method before it subscribes.
  co_await WithCancellation(InitRequestData(), ExitToken());
  Keep(User::RegisterOnFriendsChangedEvent([this](const FriendInfo& entry) { OnFriendAdded(entry).Forget(); },
                                           [this](const FriendInfo& entry) { RemoveFriend(entry.friendId); }));
}

Task<> FriendCardRequestView::OnFriendAdded(FriendInfo entry) {
  const std::shared_ptr<IHandleCard> collection = Container::Instance()->HandleCard();
  // A friendship that the other player has ended keeps its entry, but he is a friend no longer.
  if (entry.isRequest || !entry.isStillFriend || !collection) co_return;
  // Noted before the reads, so that a removal during them takes the id out again and the check
  // below drops the friend.
  friendIds.insert(entry.friendId);
  const FriendUserInfo player = co_await FriendInfoExt::Build(entry);
  if (player.Id().empty()) co_return;
  const int copies = co_await collection->SearchCard(cardIndex.setId, cardIndex.cardId, player.Id());
  // A friend with 1 copy is in neither view: asking needs at least 2, giving needs 0.
  if (!IsListed(copies) || !friendIds.contains(player.Id())) co_return;
  friendsListView->Append(player);
  ShowMatches();
}

void FriendCardRequestView::RemoveFriend(const std::string& friendId) {
  friendIds.erase(friendId);
  friendsListView->RemovePlayer(friendId);
  ShowMatches();
}

void FriendCardRequestView::Search(std::string text) {
  filter = std::move(text);
  ShowMatches();
}

void FriendCardRequestView::ShowMatches() const {
  FilterFriendRows(*friendsListView->Content(), filter);
  nobody->SetActive(friendsListView->Count() == 0);
}

}  // namespace zembrel::social
