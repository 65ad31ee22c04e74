#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/subscription.h"
#include "social/backend/friend_records.h"

// Friends, their chats and cards. The writes are started and not awaited, so `true` means "on its way". An id that is
// not one key raises `InvalidArgument`.
namespace zembrel::social::User {

// friends/friendsList/<owner>/<friendId>
DbRef FriendEntry(const std::string& owner, const std::string& friendId);

// Does nothing if the two are friends already.
Task<> SendFriendRequest(std::string friendId);
void ConfirmFriendRequest(const std::string& friendId);
void RejectFriendRequest(const std::string& friendId);
// Rejects every request that waits for the player's answer in one write, which this one awaits, and answers how many
// there were. The friends stay.
Task<int> RejectAllFriendRequestsAsync();
// The other player keeps the chat until deleting too. False for anything but a confirmed friendship.
Task<bool> DeleteFriend(std::string friendId);

// By id. An empty `userId` is the signed-in player.
Task<std::vector<FriendInfo>> GetFriendsInfo(std::string userId = {});
// Without the pending requests.
Task<std::vector<FriendInfo>> GetFriendsListAsync(std::string userId = {});

// The present entries arrive as additions. A change within an entry raises neither callback.
Subscription RegisterOnFriendsChangedEvent(std::function<void(const FriendInfo&)> onAddFriends,
                                           std::function<void(const FriendInfo&)> onDeleteFriends);
// The present messages arrive first, oldest first, and then `caughtUp` runs. Without a chat only that does.
Subscription RegisterOnFriendChatMessageChangedEvent(
    const std::string& friendId, std::function<void(const FriendMessage&)> recvMsg,
    std::function<void(const FriendMessage&)> removeMsg, std::function<void()> caughtUp = [] {});

// Sends it untested, and gives it back with its key.
FriendMessage SendFriendMessage(FriendMessage friendMessage);
// These three answer false unless the two are still friends.
Task<bool> SendChatMessageToFriend(std::string friendId, std::string msg);
// Uses up one of the day's life requests; false too when none is left. Once `givenUp` is cancelled, a request that has
// not gone yet (its reads wait on a slow link) never goes, and the call ends with `Cancelled`.
Task<bool> AskForFriendHelpAsync(std::string friendId, CancellationToken givenUp = {});
// Uses up one of the day's card requests. Either request goes in one write with the use, so that a kill leaves both or
// neither; where another device has used the last one meanwhile, the request goes all the same.
Task<bool> SendRequestCardMessageToFriend(std::string receiveId, int setId, int cardId);

// Puts a life in the asker's bank and removes the request, in one commit, which this one awaits. A request that this
// device no longer holds has had its life already, and gets none again.
Task<> GiveLifeToFriendAsync(FriendMessage request);

// Removes the request from this chat only.
void RefuseCardRequest(const FriendMessage& request);
// Takes a card that a friend has sent off the player's waiting list, the one from `friendId` where that friend sent it,
// and gives who sent it. None if nobody has, or when another of the player's devices has taken it already.
Task<std::optional<std::string>> CollectCardAsync(std::string cardKey, std::string friendId);
struct GivenCard {
  std::string cardKey;
  std::string giverId;
};
// Takes every card that friends have sent off the player's waiting list, whether its request is still in sight or not.
// None when another account signs in while the list is read: those cards wait for their owner. A card that another of
// the player's devices has taken meanwhile is left out. `onTaken` has each card as soon as its take is heard, before
// the device forgets the take, so that a game that stores it there keeps it whatever becomes of the later takes.
using CardHandler = std::function<void(const GivenCard&)>;
Task<std::vector<GivenCard>> CollectCardsAsync(CardHandler onTaken = {});
// The first friend to send a card satisfies its request; for later ones this answers false. So it does while the
// friend has not collected the last card from this player, which the new one would take the place of. The answer comes
// from this device's copy, with the card queued. The card and the request's answer are one write, which the service
// takes only while the request is open: should another friend have answered it first, nothing is given, and
// `onRefused` runs when the service says so.
Task<bool> SendCard(std::string receiveId, std::string cardKey, std::function<void()> onRefused = {});
// The cards that this player gave from this device and whose answer the device never heard, as the game quit or another
// account signed in first: each that the service refused goes to `onRefused`, once, to be given back. A gift that the
// service has not judged yet waits for a later look.
Task<> GiveBackRefusedCardsAsync(std::function<void(const std::string& cardKey)> onRefused);
// Whether the last card that this player sent the friend waits for the friend to collect it.
Task<bool> IsCardWaitingAsync(std::string receiveId);
// Removes the request from every chat in which it was made. False if there was none.
Task<bool> ClearCardRequest(std::string userId, std::string cardKey);

}  // namespace zembrel::social::User
