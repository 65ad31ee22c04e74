#include "social/backend/friends.h"

#include "engine/async/observable_ops.h"
#include "engine/async/wait.h"
#include "engine/core/errors.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/turns.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"

namespace zembrel::social::User {
namespace {

using MessageHandler = std::function<void(const FriendMessage&)>;

DbRef FriendList(const std::string& owner) { return ChildByKey(DBCache::FriendsList(), owner); }
DbRef Chat(const std::string& chatKey) { return ChildByKey(DBCache::FriendsChat(), chatKey); }

DbRef CardRequest(const std::string& requester, const std::string& cardKey) {
  return DBCache::CardRequestList().Child(JoinKeys({requester, cardKey}));
}

Task<FriendInfo> ReadOwnEntry(std::string friendId) {
  co_return FriendInfo(co_await GetValueAsync(FriendEntry(Id(), friendId)));
}

std::string PathFromRoot(const DbRef& ref) { return GetPath(ref).substr(1); }

// What goes in the write of a message besides the message and the friend's count of unread ones.
using MessageFiller = std::function<void(const FriendMessage& message, const UpdateDictionary& update)>;

// Where the take is refused, the message goes without it.
Task<> SendTaking(UpdateDictionary taking, UpdateDictionary message, std::string allowance) {
  try {
    co_await CommitAsync(DBCache::Root(), taking);
    co_return;
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("The day's last of {} was used on another device: {}", allowance, error.what());
  }
  co_await CommitAsync(DBCache::Root(), message);
}

// The same for a request that an earlier run left unsent, where that run can no longer hear the refusal. Only a
// request's write takes from an allowance, and only a take is refused as not enough.
void SendWithoutRefusedTake(realtime::Client& client, const realtime::Changes& changes, const realtime::Error& error) {
  if (error.Code() != realtime::ErrorCode::NotEnough) return;
  constexpr std::string_view kAllowances[] = {"friendLifeDonationRequestsCount", "friendCardDonationRequestsCount"};
  const auto isTake = [&](const realtime::Change& change) {
    return change.path.Size() == 3 && change.path[0] == "users" &&
           std::ranges::find(kAllowances, change.path.Key()) != std::end(kAllowances);
  };
  const realtime::Path chats(GetPath(DBCache::FriendsChat()));
  const auto isMessage = [&](const realtime::Change& change) { return chats.Contains(change.path); };
  const auto take = std::ranges::find_if(changes, isTake);
  if (take == changes.end() || std::ranges::none_of(changes, isMessage)) return;
  LogInfo("The day's last of {} was used on another device before a request of an earlier run went",
          take->path.ToString());
  realtime::Update message;
  for (const realtime::Change& change : changes) {
    if (&change != &*take) message.insert_or_assign(change.path.ToString(), change.value);
  }
  SendUnawaited(platform::UpdateChildrenAsync(client.Root(), message));
}

// Set before the first connection is made, whose first answers may be such refusals.
[[maybe_unused]] const bool kRequestsGoWithoutRefusedTakes = (platform::OnUnheardRefusal(SendWithoutRefusedTake), true);

// The message, the friend's count of unread ones and what `alongside` adds, in one write, so that a kill leaves all of
// them or none. Where `allowance` is named, the same write takes one from it. Should another device have used the
// last one meanwhile, the service refuses that write whole, and the message goes all the same, without the take.
FriendMessage SendFriendMessage(FriendMessage friendMessage, const MessageFiller& alongside,
                                std::optional<DbRef> allowance) {
  const DbRef node = Chat(friendMessage.chatKey).Push();
  friendMessage.messageKey = node.Key();
  const UpdateDictionary message;
  message.Set(PathFromRoot(FriendEntry(friendMessage.receiveId, Id()).Child("newMessageCount")),
              CreateServerValueIncrement(1));
  message.Set(PathFromRoot(node), friendMessage.ToDictionary());
  if (alongside) alongside(friendMessage, message);
  if (!allowance) {
    SendUnawaited(CommitAsync(DBCache::Root(), message));
    return friendMessage;
  }
  const UpdateDictionary taking;
  for (const auto& [path, value] : message.Entries()) taking.Set(path, value);
  taking.Set(PathFromRoot(*allowance), Value::Take(1));
  SendUnawaited(SendTaking(taking, message, GetPath(*allowance)));
  return friendMessage;
}

// None unless the two are still friends. Nothing goes once `givenUp` is cancelled.
Task<std::optional<FriendMessage>> SendToFriend(std::string friendId, FriendMessageType type, std::string content,
                                                MessageFiller alongside = {},
                                                std::optional<DbRef> allowance = std::nullopt,
                                                CancellationToken givenUp = {}) {
  const FriendInfo entry = co_await ReadOwnEntry(friendId);
  givenUp.ThrowIfCancelled();
  if (!entry.isStillFriend) co_return std::nullopt;
  FriendMessage message(type);
  message.content = content;
  message.receiveId = friendId;
  message.sendId = Id();
  message.chatKey = entry.chatKey;
  co_return SendFriendMessage(message, alongside, allowance);
}

DbRef MessageOf(const FriendMessage& message) { return ChildByKey(Chat(message.chatKey), message.messageKey); }

// Whether the request is still there to answer. An answer removes its request on this device at once, before the
// service has it, so a second answer finds it gone. Offline, a chat that was never read is not on the device: then
// the life is given, to be sent later.
Task<bool> IsStillAsked(FriendMessage request) {
  try {
    co_return (co_await GetValueAsync(MessageOf(request))).Exists();
  } catch (const Offline&) {
    co_return true;
  }
}

// In the request's turn: a request that is no longer there has had its life, from this device or another.
Task<> GiveLife(Turn turn, FriendMessage request) {
  const auto asked = IsStillAsked(request);
  const auto name = GetStringValueAsync(Name());
  co_await WhenAll(asked, name);
  if (!asked.Result()) co_return;
  const UpdateDictionary update;
  DonateLife(update, request.sendId, name.Result());
  update.Remove(GetPath(MessageOf(request)));
  co_await turn.EndWith(CommitAsync(DBCache::Root(), update));
}

// In the allowance's turn, so that a second request made before the first has lowered it finds it used.
Task<> AskUsingAllowance(Turn turn, std::string friendId, CancellationToken givenUp, CompletionSource<bool> sent) {
  const int allowance = co_await GetIntValueAsync(FriendLifeDonationRequestsCount());
  // Where another device has used the last one, the request goes all the same, and its answer still gives its life.
  const auto request = allowance < 1 ? std::nullopt
                                     : co_await SendToFriend(friendId, FriendMessageType::LifeRequest, "", {},
                                                             FriendLifeDonationRequestsCount(), givenUp);
  sent.SetResult(request.has_value());
  co_await turn.EndWith(Task<>());
}

// A request that could not be made, or was dropped with its account, sent nothing.
Task<> DecideRequest(Task<> request, CompletionSource<bool> sent) {
  try {
    co_await request;
  } catch (...) {
    sent.SetError(std::current_exception());
  }
  sent.SetResult(false);
}

Subscription Listen(const Observable<Snapshot>& nodes, const std::string& chatKey, MessageHandler handler) {
  return nodes.Subscribe([chatKey, handler = std::move(handler)](const Snapshot& node) {
    auto message = FriendMessage::Read(node);
    if (!message) return;
    message->chatKey = chatKey;
    handler(*message);
  });
}

Task<> ListenToChat(std::string friendId, MessageHandler onAdded, MessageHandler onRemoved,
                    std::function<void()> caughtUp, std::weak_ptr<Subscriptions> owner) {
  const FriendInfo entry = co_await ReadOwnEntry(friendId);
  const auto subscriptions = owner.lock();
  if (!subscriptions) co_return;
  if (entry.chatKey.empty()) co_return caughtUp();
  subscriptions->Add(Listen(OnChildAddedAsObservable(Chat(entry.chatKey)), entry.chatKey, onAdded));
  subscriptions->Add(Listen(OnChildRemovedAsObservable(Chat(entry.chatKey)), entry.chatKey, onRemoved));
  // The first value of the whole node follows the children that it holds.
  subscriptions->Add(Take(OnValueChangedAsObservable(Chat(entry.chatKey)), 1).Subscribe(caughtUp));
}

}  // namespace

DbRef FriendEntry(const std::string& owner, const std::string& friendId) {
  return ChildByKey(FriendList(owner), friendId);
}

namespace {

// A friend already is not asked again, which would end the friendship on his side. Offline, the device may not hold
// its own list: the screens offer a request only where the friend lists the player as nobody, and the request waits in
// the queue, as the player was told.
Task<bool> IsListedAsFriend(std::string friendId) {
  try {
    co_return (co_await ReadOwnEntry(friendId)).isStillFriend;
  } catch (const Offline&) {
    co_return false;
  }
}

}  // namespace

Task<> SendFriendRequest(std::string friendId) {
  if (co_await IsListedAsFriend(friendId)) co_return;
  FriendInfo request;
  request.isRequest = true;
  SendUnawaited(UpdateChildrenAsync(FriendEntry(friendId, Id()), request.ToDictionary()));
}

// Both entries go in one write. Two of the player's devices that confirm at once would otherwise each have one entry
// taken, and leave the two friends in different chats, where neither hears the other.
void ConfirmFriendRequest(const std::string& friendId) {
  FriendInfo friendship;
  friendship.chatKey = DBCache::FriendsChat().Push().Key();
  friendship.isStillFriend = true;
  const UpdateDictionary update;
  for (const DbRef& entry : {FriendEntry(friendId, Id()), FriendEntry(Id(), friendId)}) {
    for (const auto& [field, value] : friendship.ToDictionary()) update.Set(GetPath(entry.Child(field)), value);
  }
  SendUnawaited(CommitAsync(DBCache::Root(), update));
}

void RejectFriendRequest(const std::string& friendId) { SendUnawaited(RemoveValueAsync(FriendEntry(Id(), friendId))); }

// One write, however many there are, so a flood of requests goes as quickly as it came.
Task<int> RejectAllFriendRequestsAsync() {
  Value::Map rejected;
  for (const FriendInfo& entry : co_await GetFriendsInfo()) {
    if (entry.isRequest) rejected[entry.friendId] = nullptr;
  }
  if (!rejected.empty()) co_await UpdateChildrenAsync(FriendList(Id()), rejected);
  co_return static_cast<int>(rejected.size());
}

Task<bool> DeleteFriend(std::string friendId) {
  const FriendInfo own = co_await ReadOwnEntry(friendId);
  if (own.chatKey.empty()) co_return false;
  const DbRef theirs = FriendEntry(friendId, Id());
  const Snapshot theirEntry = co_await GetValueAsync(theirs);
  SendUnawaited(RemoveValueAsync(FriendEntry(Id(), friendId)));
  SendUnawaited(theirEntry.Exists() ? SetValueAsync(theirs.Child("isStillFriend"), false)
                                    : RemoveValueAsync(Chat(own.chatKey)));
  co_return true;
}

Task<std::vector<FriendInfo>> GetFriendsInfo(std::string userId) {
  co_return co_await GetArrayValueAsync<FriendInfo>(FriendList(userId.empty() ? Id() : userId));
}

Task<std::vector<FriendInfo>> GetFriendsListAsync(std::string userId) {
  auto entries = co_await GetFriendsInfo(userId);
  std::erase_if(entries, [](const FriendInfo& entry) { return entry.chatKey.empty(); });
  co_return entries;
}

Subscription RegisterOnFriendsChangedEvent(std::function<void(const FriendInfo&)> onAddFriends,
                                           std::function<void(const FriendInfo&)> onDeleteFriends) {
  const auto both = std::make_shared<Subscriptions>();
  both->Add(OnChildAddedAsObservable(FriendList(Id())).Subscribe([onAddFriends](const Snapshot& node) {
    onAddFriends(FriendInfo(node));
  }));
  both->Add(OnChildRemovedAsObservable(FriendList(Id())).Subscribe([onDeleteFriends](const Snapshot& node) {
    onDeleteFriends(FriendInfo(node));
  }));
  return Subscription([both] { both->Clear(); });
}

Subscription RegisterOnFriendChatMessageChangedEvent(const std::string& friendId, MessageHandler recvMsg,
                                                     MessageHandler removeMsg, std::function<void()> caughtUp) {
  const auto both = std::make_shared<Subscriptions>();
  ListenToChat(friendId, std::move(recvMsg), std::move(removeMsg), std::move(caughtUp), both).Forget();
  return Subscription([both] { both->Clear(); });
}

FriendMessage SendFriendMessage(FriendMessage friendMessage) {
  return SendFriendMessage(std::move(friendMessage), {}, std::nullopt);
}

Task<bool> SendChatMessageToFriend(std::string friendId, std::string msg) {
  co_return (co_await SendToFriend(friendId, FriendMessageType::Message, msg)).has_value();
}

Task<bool> AskForFriendHelpAsync(std::string friendId, CancellationToken givenUp) {
  const CompletionSource<bool> sent;
  DecideRequest(RunInTurn(GetPath(FriendLifeDonationRequestsCount()),
                          [=](Turn turn) { return AskUsingAllowance(turn, friendId, givenUp, sent); }),
                sent)
      .Forget();
  co_return co_await sent;
}

Task<bool> SendRequestCardMessageToFriend(std::string receiveId, int setId, int cardId) {
  const std::string cardKey = CardKey(setId, cardId);
  const auto noteRequest = [cardKey](const FriendMessage& request, const UpdateDictionary& update) {
    update.Set(PathFromRoot(ChildByKey(CardRequest(Id(), cardKey), request.chatKey)), request.messageKey);
  };
  co_return (co_await SendToFriend(receiveId, FriendMessageType::CardRequest, cardKey, noteRequest,
                                   FriendCardDonationRequestsCount()))
      .has_value();
}

Task<> GiveLifeToFriendAsync(FriendMessage request) {
  co_await RunInTurn(GetPath(MessageOf(request)), [=](Turn turn) { return GiveLife(turn, request); });
}

void RefuseCardRequest(const FriendMessage& request) {
  if (realtime::IsValidKey(request.content)) {
    SendUnawaited(RemoveValueAsync(ChildByKey(CardRequest(request.sendId, request.content), request.chatKey)));
  }
  SendUnawaited(RemoveValueAsync(ChildByKey(Chat(request.chatKey), request.messageKey)));
}

namespace {

// Writes that this device has sent, each by its key, until it has heard the service's answer, kept in the stored
// settings under `Kind::kSetting`: a write whose answer never came, since the game quit or another account signed in
// meanwhile, still goes out with the queued writes, and a later look at what the service holds finishes with it. Apart
// from them, those that a task of this run has in hand, awaiting the answer or looking at what the service holds.
// A note is on the disk before its write is queued, and gone from it before the write that ends it (the removal of its
// record) is queued, as the queue is stored at once and the settings on another thread: a kill in between would
// otherwise keep a write that nobody looks for, or a note that hands its card over a second time. The game goes on
// while the disk takes it, however slow; the caller holds the write in hand meanwhile, so that no look takes a note
// for a write that has not gone out yet.
template <class Kind>
class UnansweredWrites {
 public:
  static Task<> NoteAsync(std::string key) {
    Stored().Get().insert(key);
    co_await SavedAsync();
  }
  static Task<> ForgetAsync(std::string key) {
    Stored().Get().erase(key);
    co_await SavedAsync();
  }
  static MessageKeys Noted() { return Stored().Get(); }
  // Whether a look may take the write in hand: it is noted still, and no other task of this run has it.
  static bool IsFree(const std::string& key) { return !InHand().contains(key) && Stored().Get().contains(key); }
  // Holds the write in hand until the end of the scope; a task may hold it again within that.
  static auto Hold(const std::string& key) {
    InHand().insert(key);
    return Finally([key] { InHand().erase(InHand().find(key)); });
  }

 private:
  struct Held : std::multiset<std::string> {};
  static PlayerPrefsData<MessageKeys>& Stored() { return PlayerPrefsData<MessageKeys>::GetInstance(Kind::kSetting); }
  static Task<> SavedAsync() {
    Stored().Save();
    Shared<StoredSettings>().Save();
    co_await Shared<DataFolder>().IdleAsync();
  }
  static std::multiset<std::string>& InHand() { return Shared<Held>(); }
};

// The takes of cards, as "<player>/<giver>/<take>"; once the service has stored one whose answer never came, the next
// collection of the player's cards hands its card over.
struct CardTake {
  static constexpr const char* kSetting = "cardTakes";
};
using SentCardTakes = UnansweredWrites<CardTake>;

// Each take's own record of its card, stored with the take and removed once its card is handed over. The giver's note
// holds only the last take from that giver, which may be another device's take of the giver's next card.
DbRef TakeRecord(const std::string& owner, const std::string& giverId, const std::string& takeKey) {
  return DBCache::Card().Child(JoinKeys({"cardTakes", owner, giverId, takeKey}));
}

// The cards given, as "<giver>/<friend>/<gift>/<card>"; for one whose answer never came, the giver's record of it,
// which the service stores only with the card, tells the giver's next look at the cards whether the service took it.
struct CardGift {
  static constexpr const char* kSetting = "cardGifts";
};
using SentCardGifts = UnansweredWrites<CardGift>;

DbRef GiftRecord(const std::string& giver, const std::string& friendId, const std::string& giftKey) {
  return DBCache::Card().Child(JoinKeys({"cardGifts", giver, friendId, giftKey}));
}

// The node as the service holds it, without this device's writes that it has not stored yet.
Task<Snapshot> GetStoredValueAsync(DbRef ref) {
  const CompletionSource<Snapshot> source;
  const realtime::Listener listener =
      ref.OnStoredValue([source](const Snapshot& value) { source.SetResult(value); },
                        [source](const realtime::Error& error) { source.SetError(platform::ToEngineError(error)); });
  co_return co_await source.GetTask();
}

// The service's refusal of a take, if it refuses it: another device took the card, or another account signed in.
Task<std::optional<realtime::ErrorCode>> RefusalOfTake(DbRef card, realtime::Update take) {
  try {
    co_await UpdateChildrenAsync(card, take);
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::PermissionDenied && error.Code() != realtime::ErrorCode::WriteCanceled) {
      throw;
    }
    co_return error.Code();
  }
  co_return std::nullopt;
}

// Empties the giver's slot and notes the take in one write, which the service refuses once another of the player's
// devices has taken the card: only an accepted take hands it over, to `onTaken` before it is forgotten.
Task<bool> TakeCardAsync(std::string owner, std::string giverId, std::string cardKey, CardHandler onTaken = {}) {
  const DbRef card = DBCache::Card();
  const std::string takeKey = card.Push().Key();
  const std::string sent = JoinKeys({owner, giverId, takeKey});
  const auto awaited = SentCardTakes::Hold(sent);
  co_await SentCardTakes::NoteAsync(sent);
  // Another account signed in while the note reached the disk: the card waits for its owner's next look.
  if (Id() != owner) {
    co_await SentCardTakes::ForgetAsync(sent);
    co_return false;
  }
  realtime::Update take{
      {JoinKeys({"cardCollectedList", owner, giverId}), Value()},
      {JoinKeys({"cardTakenList", owner, giverId}), Value::Of({{"card", cardKey}, {"take", takeKey}})}};
  const std::string record = JoinKeys({"cardTakes", owner, giverId, takeKey});
  take.emplace(record, cardKey);
  std::optional<realtime::ErrorCode> refusal = co_await RefusalOfTake(card, take);
  // The service keeps only so many records of one giver's takes, which devices that never heard their answer leave
  // behind; past them it still takes the card without a record, which the giver's note alone then stands for. A card
  // that another device took first is refused again.
  const bool isRecorded = refusal != realtime::ErrorCode::PermissionDenied;
  if (!isRecorded) {
    take.erase(record);
    refusal = co_await RefusalOfTake(card, take);
  }
  if (!refusal && onTaken) onTaken({cardKey, giverId});
  // A take cancelled as another account signed in waits on the device for its own account, and may still be stored.
  if (refusal != realtime::ErrorCode::WriteCanceled) co_await SentCardTakes::ForgetAsync(sent);
  if (!refusal && isRecorded && Id() == owner) SendUnawaited(RemoveValueAsync(TakeRecord(owner, giverId, takeKey)));
  co_return !refusal;
}

// The cards of this device's takes whose answer it never heard and that the service has stored since, as their own
// records show. A take without a record is known by the giver's note alone: one that the service has not judged yet is
// looked at again next time, and one that a later take of the slot has followed is over. A take that another collection
// of this run has in hand, or has finished with since this one began, is left to that one.
Task<std::vector<GivenCard>> TakenUnheardAsync(std::string owner, CardHandler onTaken) {
  std::vector<GivenCard> taken;
  const auto handOver = [&](GivenCard card) {
    if (onTaken) onTaken(card);
    taken.push_back(std::move(card));
  };
  const MessageKeys sent = SentCardTakes::Noted();
  for (const std::string& take : sent) {
    const std::vector<std::string> keys = Split(take, '/');
    if (keys.size() != 3 || keys[0] != owner || !SentCardTakes::IsFree(take)) continue;
    const auto looked = SentCardTakes::Hold(take);
    const DbRef record = TakeRecord(owner, keys[1], keys[2]);
    const std::string recorded = ToStringValue(co_await GetStoredValueAsync(record));
    if (!recorded.empty()) {
      handOver({recorded, keys[1]});
      co_await SentCardTakes::ForgetAsync(take);
      if (Id() == owner) SendUnawaited(RemoveValueAsync(record));
      continue;
    }
    const Snapshot note =
        co_await GetStoredValueAsync(DBCache::Card().Child(JoinKeys({"cardTakenList", owner, keys[1]})));
    const std::string stored = ToStringValue(note.Child("take"));
    if (stored == keys[2]) {
      handOver({ToStringValue(note.Child("card")), keys[1]});
    } else if (stored <= keys[2]) {
      continue;
    }
    co_await SentCardTakes::ForgetAsync(take);
  }
  co_return taken;
}

}  // namespace

Task<std::optional<std::string>> CollectCardAsync(std::string cardKey, std::string friendId) {
  const std::string owner = Id();
  const Snapshot cards = co_await GetValueAsync(DBCache::CardCollectedList().Child(owner));
  // The request may have been made in several chats, and answered in another than this one.
  std::optional<std::string> giver;
  for (const Snapshot& card : cards.Children()) {
    if (ToStringValue(card) != cardKey) continue;
    if (!giver || card.Key() == friendId) giver = card.Key();
  }
  if (!giver || !co_await TakeCardAsync(owner, *giver, cardKey)) co_return std::nullopt;
  co_return giver;
}

Task<std::vector<GivenCard>> CollectCardsAsync(CardHandler onTaken) {
  const std::string owner = Id();
  const DbRef waiting = DBCache::CardCollectedList().Child(owner);
  Snapshot cards;
  try {
    cards = co_await GetValueAsync(waiting);
  } catch (const platform::ServiceError&) {
    if (Id() == owner) throw;
  }
  // Another account signed in while the slots were read: their cards wait for their owner's next look.
  if (Id() != owner) co_return {};
  std::vector<GivenCard> taken = co_await TakenUnheardAsync(owner, onTaken);
  for (const Snapshot& card : cards.Children()) {
    const std::string cardKey = ToStringValue(card);
    if (cardKey.empty()) continue;
    if (co_await TakeCardAsync(owner, card.Key(), cardKey, onTaken)) taken.push_back({cardKey, card.Key()});
  }
  co_return taken;
}

Task<bool> IsCardWaitingAsync(std::string receiveId) {
  co_return (co_await GetValueAsync(DBCache::CardCollectedList().Child(JoinKeys({receiveId, Id()})))).Exists();
}

namespace {

// Another friend's answer, or the end of the chat, may have taken the message out first: its refusal loses nothing.
Task<> RemoveAnsweredMessage(DbRef message) { co_await IsTaken(RemoveValueAsync(message)); }

// Sends the removal of the request's message from every chat in which it was made, and gives the update that removes
// the request itself; none if there is no request. Each message goes in a write of its own, ahead of that update: the
// service takes a message's removal only while the request names it, and a chat of the asker's that this player cannot
// see may have lost its message already, whose refusal must not take the request's answer down with it.
Task<std::optional<UpdateDictionary>> AnswerCardRequest(std::string userId, std::string cardKey) {
  const DbRef request = CardRequest(userId, cardKey);
  const Snapshot slots = co_await GetValueAsync(request);
  if (!slots.Exists()) co_return std::nullopt;
  for (const Snapshot& slot : slots.Children()) {
    const std::string messageKey = ToStringValue(slot);
    if (realtime::IsValidKey(messageKey)) SendUnawaited(RemoveAnsweredMessage(Chat(slot.Key()).Child(messageKey)));
  }
  const UpdateDictionary answer;
  answer.Remove(PathFromRoot(request));
  co_return answer;
}

// The note of the gift goes once its answer has been heard, and its record after it: a quit in between leaves a record
// that tells a later look that the card was given.
Task<> TellRefusal(Task<> gift, std::string giver, std::string sent, DbRef record, std::function<void()> onRefused) {
  const auto awaited = SentCardGifts::Hold(sent);
  bool isRefused = false;
  try {
    co_await gift;
  } catch (const platform::ServiceError& error) {
    // Cancelled as another account signed in, it waits on the device for its own account.
    if (error.Code() != realtime::ErrorCode::PermissionDenied) throw;
    LogInfo("A card was not given, as another friend had answered its request: {}", error.what());
    isRefused = true;
  }
  if (isRefused && onRefused) onRefused();
  co_await SentCardGifts::ForgetAsync(sent);
  if (!isRefused && Id() == giver) SendUnawaited(RemoveValueAsync(record));
}

}  // namespace

// The friend holds one card from each giver until collecting it: the request stays open for a later gift.
Task<bool> SendCard(std::string receiveId, std::string cardKey, std::function<void()> onRefused) {
  if (co_await IsCardWaitingAsync(receiveId)) co_return false;
  const std::optional<UpdateDictionary> gift = co_await AnswerCardRequest(receiveId, cardKey);
  if (!gift) co_return false;
  const std::string giver = Id();
  gift->Set(PathFromRoot(DBCache::CardCollectedList().Child(JoinKeys({receiveId, giver}))), cardKey);
  const std::string giftKey = DBCache::Card().Push().Key();
  const DbRef record = GiftRecord(giver, receiveId, giftKey);
  gift->Set(PathFromRoot(record), cardKey);
  // Noted before it is queued, so that no quit in between leaves a refusal that nobody hears of.
  const std::string sent = JoinKeys({giver, receiveId, giftKey, cardKey});
  const auto awaited = SentCardGifts::Hold(sent);
  co_await SentCardGifts::NoteAsync(sent);
  // Another account signed in while the note reached the disk: the giver keeps the card.
  if (Id() != giver) {
    co_await SentCardGifts::ForgetAsync(sent);
    co_return false;
  }
  SendUnawaited(TellRefusal(CommitAsync(DBCache::Root(), *gift), giver, sent, record, std::move(onRefused)));
  co_return true;
}

Task<> GiveBackRefusedCardsAsync(std::function<void(const std::string& cardKey)> onRefused) {
  const std::string giver = Id();
  const MessageKeys sent = SentCardGifts::Noted();
  for (const std::string& gift : sent) {
    const std::vector<std::string> keys = Split(gift, '/');
    if (keys.size() != 4 || keys[0] != giver || !SentCardGifts::IsFree(gift)) continue;
    const auto looked = SentCardGifts::Hold(gift);
    const DbRef record = GiftRecord(giver, keys[1], keys[2]);
    const bool isStored = (co_await GetStoredValueAsync(record)).Exists();
    // Another account signed in meanwhile: its giver's gifts wait for the giver's next look.
    if (Id() != giver) co_return;
    if (isStored) {
      co_await SentCardGifts::ForgetAsync(gift);
      if (Id() == giver) SendUnawaited(RemoveValueAsync(record));
      continue;
    }
    // Still in this device's queue, the gift has not been judged yet: the next look sees to it.
    const bool isQueued = (co_await GetValueAsync(record)).Exists();
    if (isQueued || Id() != giver) continue;
    if (onRefused) onRefused(keys[3]);
    co_await SentCardGifts::ForgetAsync(gift);
  }
}

Task<bool> ClearCardRequest(std::string userId, std::string cardKey) {
  const std::optional<UpdateDictionary> answer = co_await AnswerCardRequest(std::move(userId), std::move(cardKey));
  if (answer) SendUnawaited(CommitAsync(DBCache::Root(), *answer));
  co_return answer.has_value();
}

}  // namespace zembrel::social::User
