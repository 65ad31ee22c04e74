/*
 * Runs the chat with one friend: the header, the button that asks for lives, and the rows of
 * messages. On entry, RefreshAsync reads how both players look before FollowChatAsync subscribes
 * to the newest page, because rows draw on both. Changes in that page go through OnMsgReceived and
 * OnMsgRemoved, which keep `rows`, `texts` and `gaps` in step with the list; FillGapAsync brings
 * older pages through the same OnMsgReceived. `isCaughtUp` holds gap reading back until the first
 * page has been handled. The subscriptions in `disposables` end when the panel begins to exit or
 * is destroyed.
 */
#include "social/ui/chat/friends_chat_view.h"

#include <ranges>
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"

#include "services/localization/localization.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/chat/chat_actions.h"
#include "social/ui/chat/unread_messages.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/portrait.h"
#include "social/ui/friends/cards/card_gift.h"
#include "social/ui/friends/daily_allowances.h"
#include "social/ui/profile/open_profile.h"

namespace zembrel::social {
namespace {

// Answers `known` if the player cannot be read now.
Task<UserBriefInfo> ReadLooksAsync(std::string userId, UserBriefInfo known) {
  const DbRef user = ChildByKey(DBCache::Users(), userId);
  const auto name = GetStringValueAsync(user.Child("name"));
  const auto avatar = GetStringValueAsync(user.Child("avatar"));
  const auto frame = GetStringValueAsync(user.Child("frame"));
  try {
    // The three reads are already running, so one time limit covers them together. An Error from
    // the wait gives up all three, so the answer never mixes fresh fields with those of `known`.
    co_await DefaultTimeout(WhenAll(name, avatar, frame));
  } catch (const Error&) {
    co_return known;
  }
  co_return UserBriefInfo{.name = name.Result(), .avatar = avatar.Result(), .frame = frame.Result()};
}

// A message names its sender itself, and the rows give lives and cards to whomever it names.
bool IsBetween(const FriendMessage& message, const std::string& one, const std::string& other) {
  return (message.sendId == one && message.receiveId == other) || (message.sendId == other && message.receiveId == one);
}

}  // namespace

ZEMBREL_COMPONENT(FriendAskButton);
ZEMBREL_COMPONENT(FriendsChatView);

void FriendAskButton::Describe(Fields<FriendAskButton>& f) {
  f.Add(FIELD(activeBtn)).Add(FIELD(inActiveBtn)).Add(FIELD(cooldownText));
}

void FriendAskButton::ActiveBtn() {
  activeBtn->GetObject().SetActive(true);
  inActiveBtn->GetObject().SetActive(false);
}

void FriendAskButton::InActiveBtn(const DateTime& refillTime) {
  nextDay = refillTime;
  activeBtn->GetObject().SetActive(false);
  inActiveBtn->GetObject().SetActive(true);
}

void FriendAskButton::OnActiveBtnClick(std::function<Task<>()> handler) {
  AddOnClickAsyncListener(activeBtn, std::move(handler));
}

Observable<> FriendAskButton::OnInActiveBtnClick() const { return inActiveBtn->onClick; }

// By the network's clock, which also brings the refill: a device whose clock is set forward would reach nought hours
// before the requests come back.
void FriendAskButton::OnUpdate() {
  if (!inActiveBtn->GetObject().IsActive()) return;
  // Held at zero because the refill may arrive a little after the moment itself. With `nextDay` at
  // midnight, 23:58:30 leaves 1 min 30 s; at 00:00:05 the difference is -5 s and the text stays at
  // zero until ActiveBtn is called.
  const TimeSpan left = std::max(nextDay - Container::NetworkTimestamp().SystemDate(), TimeSpan());
  cooldownText->SetText(ToClockString(left));
}

void FriendsChatView::Describe(Fields<FriendsChatView>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(profileBtn))
      .Add(FIELD(nameText))
      .Add(FIELD(avatar))
      .Add(FIELD(frame))
      .Add(FIELD(messageListView))
      .Add(FIELD(loadingView))
      .Add(FIELD(sendBtn))
      .Add(FIELD(askBtn))
      .Add(FIELD(lifeBankFullKey), LocalizationKeyAttribute{})
      .Add(FIELD(noLongerFriendsKey), LocalizationKeyAttribute{});
}

void FriendsChatView::OnCreate() {
  UIPanel::OnCreate();
  // The subscriptions end as soon as the exit begins, not just in OnDestroy, so that later changes
  // no longer reach a panel that is leaving.
  OnBeginExit().Subscribe(this, [this] { Dispose(); });
  AddOnClickAsyncListener(profileBtn, [this] { return OnProfileBtnClicked(); });
  sendBtn->SetSender([this](std::string text) { return SendTextAsync(std::move(text)); });
  askBtn->OnActiveBtnClick([this] { return OnAskBtnClicked(); });
}

void FriendsChatView::OnEnable() { Shared<UnreadMessages>().Clear(); }

// Midnight may pass while this chat is open, or have passed while the friend list was.
void FriendsChatView::OnUpdate() {
  const DateTime today = NetworkToday();
  // `allowanceDay` starts empty, so the first update always asks for the refill. The new day is
  // stored before the call, which keeps the following frames of the same day from asking again.
  if (std::exchange(allowanceDay, today) != today) InitFriendAskLife().Forget();
  FillGapsInSight();
}

void FriendsChatView::InputParameter(FriendUserInfo info) {
  // The looks are taken out of `info` before it is moved from; they also serve as the fallback if
  // the friend cannot be read later.
  otherInfo = {.name = info.Name(), .avatar = info.Avatar(), .frame = info.Frame()};
  friendUserInfo = std::move(info);
}

Task<> FriendsChatView::OnEnter(CancellationToken token) {
  ShowFriend();
  // Not awaited, so the panel enters without waiting for the database. An id that is not a valid
  // key cannot be part of a path, so nothing is read for it.
  if (realtime::IsValidKey(friendUserInfo.Id())) RefreshAsync().Forget();
  // Cards given while the player was elsewhere have had their requests removed unseen.
  CollectWaitingCards();
  return UIPanel::OnEnter(token);
}

Task<> FriendsChatView::RefreshAsync() {
  const std::string friendId = friendUserInfo.Id();
  // Subscribed before the first wait, so that the ask button follows the count even while the
  // players and the chat are still being read.
  disposables.Add(OnIntValueChangedAsObservable(User::FriendLifeDonationRequestsCount()).Subscribe([this](int left) {
    ShowAllowance(left);
  }));
  const auto own = ReadLooksAsync(User::Id(), {});
  const auto other = ReadLooksAsync(friendId, otherInfo);
  // A cancelled exit token ends the coroutine here, before it can add further subscriptions to
  // `disposables` that Dispose has already emptied.
  co_await WithCancellation(WhenAll(own, other), ExitToken());
  userInfo = own.Result();
  otherInfo = other.Result();
  ShowFriend();

  // What arrives while the chat is open has been read, too.
  const DbRef unread = User::FriendEntry(User::Id(), friendId).Child("newMessageCount");
  disposables.Add(OnIntValueChangedAsObservable(unread).Subscribe([unread](int count) {
    // The write comes back through this same subscription as a change to 0; the test keeps it from
    // causing another write.
    if (count != 0) SendUnawaited(SetValueAsync(unread, 0));
  }));
  co_await FollowChatAsync(friendId);
}

Task<> FriendsChatView::FollowChatAsync(std::string friendId) {
  const std::string chatKey = co_await WithCancellation(
      GetStringValueAsync(User::FriendEntry(User::Id(), friendId).Child("chatKey")), ExitToken());
  // Without a key there is no chat to follow. `isCaughtUp` stays false on this path, which keeps
  // the gap reading away from the unset `chat`.
  if (chatKey.empty()) co_return OnCaughtUp();
  chat = ChildByKey(DBCache::FriendsChat(), chatKey);
  // Shared with the callback because it must outlive this coroutine: each Follow compares the page
  // with what the window held after the one before.
  const auto rowsInPage = std::make_shared<ChatWindow>(NewestPage(chat).GetQuery());
  disposables.Add(
      OnValueChangedAsObservable(NewestPage(chat)).Subscribe([this, rowsInPage, chatKey](const Snapshot& node) {
        const ChatWindow::Difference difference = rowsInPage->Follow(node);
        // A node that does not read as a message is skipped. The chat's key is set before
        // OnMsgReceived, since the row is made from the message as it is then.
        const auto receive = [&](const Snapshot& added, bool isOlder) {
          auto message = FriendMessage::Read(added);
          if (!message) return;
          message->chatKey = chatKey;
          OnMsgReceived(*message, isOlder);
        };
        for (const Snapshot& added : difference.added) receive(added, false);
        if (!difference.reachedBack.empty()) {
          // These messages are older ones that the page reaches once a removal has made room.
          // Passing true for `isOlder` keeps the list from jumping to its newest row.
          messageListView->Get<ChatScroll>()->Insert([&] {
            for (const Snapshot& added : difference.reachedBack) receive(added, true);
          });
        }
        for (const std::string& key : difference.removed) OnMsgRemoved(key).Forget();
        // Runs after the added messages have had their rows made, since it asks `rows` about keys,
        // and before the next line sets `isCaughtUp`. In the other order, the first page would no
        // longer be told apart from later ones.
        gaps.OnNewestPage(node, difference, !isCaughtUp, [this](const std::string& key) { return rows.contains(key); });
        if (!std::exchange(isCaughtUp, true)) OnCaughtUp();
      }));
  messageListView->Get<ChatScroll>()->onReachedTop.Subscribe(this, [this] {
    if (const auto top = gaps.Top()) FillGapAsync(*top).Forget();
  });
}

void FriendsChatView::FillGapsInSight() {
  // Called on each update, so a read that is still running must keep a second one from starting.
  if (gaps.IsReading() || !isCaughtUp) return;
  const auto rowOf = [this](const std::string& key) -> const Object* {
    const auto row = rows.find(key);
    return row == rows.end() ? nullptr : &row->second->GetObject();
  };
  if (const auto below = gaps.InSight(*messageListView->Get<ChatScroll>(), rowOf)) FillGapAsync(*below).Forget();
}

// `below` names the gap and is held by value, because the coroutine needs it again after the wait,
// when the caller's string may be gone.
Task<> FriendsChatView::FillGapAsync(std::string below) {
  // The top can be reached before the first page has arrived.
  if (!isCaughtUp) co_return;
  const auto page = co_await gaps.ReadAsync(chat, below, ExitToken());
  if (!page) co_return;
  const auto show = [this](const Snapshot& node) {
    auto message = FriendMessage::Read(node);
    if (!message) return true;
    message->chatKey = chat.Key();
    // False for a text that `texts` already holds or has no room for. Nodes that cannot be read,
    // and messages that OnMsgReceived passes over, count as handled and give true.
    return !texts.Contains(message->messageKey) && OnMsgReceived(*message, true);
  };
  const auto hasRow = [this](const std::string& key) { return rows.contains(key); };
  messageListView->Get<ChatScroll>()->Insert([&] { gaps.Take(below, *page, show, hasRow); });
}

void FriendsChatView::OnCaughtUp() {
  loadingView->SetActive(false);
  if (messageListView->Count() == 0) messageListView->Clear();  // for its empty state
}

void FriendsChatView::ShowFriend() {
  nameText->SetText(ToRTLString(otherInfo.name));
  ShowPortrait(*avatar, *frame, otherInfo.avatar, otherInfo.frame);
}

void FriendsChatView::ShowAllowance(int requestsLeft) {
  if (requestsLeft >= 1) {
    askBtn->ActiveBtn();
  } else {
    askBtn->InActiveBtn(NetworkToday().AddDays(1));
  }
}

bool FriendsChatView::OnMsgReceived(const FriendMessage& message, bool isOlder) {
  // A message of other people or one that already has a row needs nothing, yet gives true: false
  // is kept for a lack of room, which callers must be able to tell apart.
  if (!IsBetween(message, User::Id(), friendUserInfo.Id()) || rows.contains(message.messageKey)) return true;
  if (message.friendMessageType == FriendMessageType::Message) {
    // Only texts count towards the limit, not requests. Add names the text that has to go, if any.
    // If there were room for three, with times 10, 20 and 30, a text of 40 would push out 10,
    // while one of 5 would be named itself and get no row.
    const auto gone = texts.Add(message.createdAt, message.messageKey);
    if (gone == message.messageKey) return false;
    if (gone) OnMsgRemoved(*gone).Forget();
  }
  const Ref<FriendMessageListItem> row = messageListView->Append(message).As<FriendMessageListItem>();
  rows[message.messageKey] = row;
  if (!isOlder) messageListView->Get<ChatScroll>()->ShowNewest();
  // Most are the newest; an older one comes from a page before, or from the newest page reaching back after a removal.
  const auto sortKey = [](const FriendMessage& shown) { return std::pair(shown.createdAt, shown.messageKey); };
  // Append puts the row last; from there it moves up past each row that is not older, with the key
  // deciding between equal times. With rows at 10, 20 and 40, a message of 30 starts at index 3,
  // passes 40, stops below 20 and ends at index 2.
  int index = row->GetObject().SiblingIndex();
  while (index > 0) {
    const auto before = messageListView->GetItem(index - 1);
    if (before && sortKey(before->Data()) < sortKey(message)) break;
    --index;
  }
  row->GetObject().SetSiblingIndex(index);
  return true;
}

Task<> FriendsChatView::OnMsgRemoved(std::string messageKey) {
  // Taken out before anything waits, so that a second removal of the same key, from the page or
  // from the limit on texts, finds nothing and ends.
  const auto entry = rows.extract(messageKey);
  if (!entry) co_return;
  texts.Remove(messageKey);
  const Ref<FriendMessageListItem> row = entry.mapped();
  // Rows that are closing have no message any more.
  std::optional<std::string> nextKey;
  // Looks for the nearest row below that still has an entry in `rows`; rows in the middle of
  // closing are passed over.
  for (int next = row->GetObject().SiblingIndex() + 1; next < messageListView->Count() && !nextKey; ++next) {
    const std::string key = messageListView->GetItem(next)->Data().messageKey;
    if (rows.contains(key)) nextKey = key;
  }
  // Told before the closing animation, while the neighbour just found is still right. `nextKey` is
  // empty if no live row follows.
  gaps.OnRowRemoved(messageKey, nextKey);
  // Being offline must not leave the row standing, so that error is swallowed and the removal goes
  // on.
  co_await SuppressException(row->ShownItem()->OnDelete(), IsError<Offline>);
  // The index is read again here because rows may have come, gone or moved during the animation.
  messageListView->Remove(row->GetObject().SiblingIndex());
}

// The service takes nothing once the friendship has ended, which may happen while the chat is open.
Task<> FriendsChatView::SendTextAsync(std::string text) {
  if (!co_await User::SendChatMessageToFriend(friendUserInfo.Id(), std::move(text))) SayNoLongerFriends();
}

Task<> FriendsChatView::AskForLifeAsync(CancellationToken toldOfFailure) {
  const std::string friendId = friendUserInfo.Id();
  if (co_await User::AskForFriendHelpAsync(friendId, toldOfFailure)) co_return;
  // Or the day's requests were used up on another device meanwhile; the button follows them.
  if (!co_await GetBoolValueAsync(User::FriendEntry(User::Id(), friendId).Child("isStillFriend"))) {
    SayNoLongerFriends();
  }
}

void FriendsChatView::SayNoLongerFriends() const { Prompt().ShowMsg(services::Tr(noLongerFriendsKey)); }

Task<> FriendsChatView::OnAskBtnClicked() {
  return AskForLivesAsync([this](CancellationToken toldOfFailure) { return AskForLifeAsync(toldOfFailure); },
                          lifeBankFullKey);
}

Task<> FriendsChatView::OnProfileBtnClicked() {
  if (!friendUserInfo.Dic()) co_return;
  co_await TryWithPrompt(ToProfileOfAsync(friendUserInfo));
}

}  // namespace zembrel::social
