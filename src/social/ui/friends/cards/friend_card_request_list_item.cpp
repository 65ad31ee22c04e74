/*
 * Runs one friend's row in the card panels. The kind of panel around the row decides whether it
 * asks that friend for the card or offers to send it, and that panel also supplies the card, so
 * the row has to sit inside one. A refresh picks the button first; after that, a lookup of an
 * earlier request and a watch on the requests left may put the grey button in place of the request
 * button.
 */
#include "social/ui/friends/cards/friend_card_request_list_item.h"

#include "services/localization/localization.h"
#include "social/backend/db_cache.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/friends/cards/friend_card_views.h"
#include "social/ui/friends/cards/send_card_confirmation_dialog.h"

namespace zembrel::social {
namespace {

// The request spends one of the day's requests in its own write, only if it went out.
Task<bool> AskForCard(std::string friendId, CardId card) {
  if (!co_await User::SendRequestCardMessageToFriend(friendId, card.setId, card.cardId)) co_return false;
  // Not awaited, so the answer neither waits for this write nor depends on it.
  SendUnawaited(
      SetValueAsync(User::LatestFriendCardDonationRequestsTime(), Container::NetworkTimestamp().UnixUTCTimestamp()));
  co_return true;
}

// A request is stored under the player's id, the card's key and the key of the chat with that
// friend, joined into one slot. Without a valid chat key there is no slot to look in, and that
// counts as not asked.
Task<bool> HasAsked(std::string friendId, CardId card) {
  const std::string chatKey = co_await GetStringValueAsync(User::FriendEntry(User::Id(), friendId).Child("chatKey"));
  if (!realtime::IsValidKey(chatKey)) co_return false;
  const std::string slot = JoinKeys({User::Id(), CardKey(card.setId, card.cardId), chatKey});
  co_return (co_await GetValueAsync(DBCache::CardRequestList().Child(slot))).Exists();
}

}  // namespace

ZEMBREL_COMPONENT(FriendCardRequestListItem);

void FriendCardRequestListItem::Describe(Fields<FriendCardRequestListItem>& f) {
  f.Base<PlayerListItem<FriendUserInfo>>()
      .Add(FIELD(sendBtn))
      .Add(FIELD(requestBtn))
      .Add(FIELD(requestGrayBtn))
      .Add(FIELD(requestCardErrorKey), LocalizationKeyAttribute{})
      .Add(FIELD(notFriendsKey), LocalizationKeyAttribute{});
}

void FriendCardRequestListItem::OnCreate() {
  AddOnClickAsyncListener(requestBtn, [this] { return RequestCard(); });
  AddOnClickAsyncListener(sendBtn, [this] { return SendCard(); });
  requestGrayBtn->onClick.Subscribe(this, [this] { Prompt().ShowMsg(services::Tr(requestCardErrorKey)); });
}

Ref<FriendCardRequestView> FriendCardRequestListItem::Panel() const {
  return GetObject().GetInParents<FriendCardRequestView>();
}

void FriendCardRequestListItem::Refresh(int newIndex, const FriendUserInfo& player) {
  PlayerListItem::Refresh(newIndex, player);
  const bool sends = static_cast<bool>(Panel().As<FriendCardSendView>());
  // A row can have been greyed for the friend it showed before, so all three buttons are set again
  // here.
  sendBtn->GetObject().SetActive(sends);
  requestBtn->GetObject().SetActive(!sends);
  requestGrayBtn->GetObject().SetActive(false);
  if (sends) return;
  GreyIfAsked(RefreshToken()).Forget();
  untilRefresh.Add(OnIntValueChangedAsObservable(User::FriendCardDonationRequestsCount()).Subscribe([this](int left) {
    // The count is of requests left: at 1 the button stays, at 0 the row greys even if this friend
    // has not been asked.
    if (left < 1) Grey();
  }));
}

Task<> FriendCardRequestListItem::GreyIfAsked(CancellationToken token) {
  if (co_await WithCancellation(HasAsked(Data().Id(), Panel()->CardIndex()), token)) Grey();
}

void FriendCardRequestListItem::Grey() const {
  requestBtn->GetObject().SetActive(false);
  requestGrayBtn->GetObject().SetActive(true);
}

Task<> FriendCardRequestListItem::RequestCard() {
  // Copied before the wait, because the row may show another friend by the time the answer comes.
  const std::string friendId = Data().Id();
  const std::optional<bool> sent = co_await TryWithPrompt(AskForCard(friendId, Panel()->CardIndex()));
  // An empty `sent` equals neither false nor true, so a call that gave no answer adds no message
  // here and leaves the button as it is.
  if (sent == false) Prompt().ShowMsg(services::Tr(notFriendsKey));
  if (sent == true && Data().Id() == friendId) Grey();
}

Task<> FriendCardRequestListItem::SendCard() {
  const Ref<FriendCardRequestView> panel = Panel();
  const CardOffer offer{Data().Id(), panel->CardIndex()};
  if (co_await panel->UiStack()->PushAsync<CardOffer, bool>("SendCardConfirmationDialog", offer, false)) {
    // The friend now has a copy, so he no longer belongs among those who lack the card.
    panel->RemoveFriend(offer.userId);
  }
}

}  // namespace zembrel::social
