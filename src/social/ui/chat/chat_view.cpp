/*
 * Turns live windows on a clan's messages into an ordered list of rows. A change of clan empties
 * the list and watches the clan's record, and the first record, or one that changes whether the
 * player is the admin, binds the windows. Their values pass through `OnMsgReceived` and
 * `OnMsgRemoved`, while pages of the gaps come through `FillGapAsync` and end in `OnMsgReceived`
 * too. `shown`, `texts`, `answered` and `gaps` describe the same messages, so a row has to leave
 * them together. Each frame refreshes the cooldown, looks for a gap in view and marks what is in
 * sight as read.
 */
#include "social/ui/chat/chat_view.h"

#include <ranges>

#include "engine/async/observable_ops.h"
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "social/backend/clan_chat.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/chat/chat_actions.h"
#include "social/ui/chat/unread_messages.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/follow_account.h"
#include "social/ui/core/open_clan.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

bool IsHelpRequest(const Message& message) { return message.IsHelpRequest(); }

bool IsForAdminOnly(const Message& message) {
  return message.Content().find(Message::kJoinRequest) != std::string::npos;
}

// Messages that pass this skip `texts` in `OnMsgReceived`, so their rows are not closed to make
// room for others.
bool WaitsForAnswer(const Message& message) {
  return IsHelpRequest(message) || message.Content() == Message::kJoinRequest || message.Content() == Message::kGift;
}

// Feeds the badge: the player's own requests and those that the player has helped already are left
// out.
bool WaitsForMyHelp(const Message& message) {
  return IsHelpRequest(message) && message.UserId() != User::Id() && !message.ContainsHelper(User::Id());
}

}  // namespace

ZEMBREL_COMPONENT(ChatView);

void ChatView::Describe(Fields<ChatView>& f) {
  f.Add(FIELD(clanIconImage))
      .Add(FIELD(clanNameText))
      .Add(FIELD(clanInfoBtn))
      .Add(FIELD(messageListView))
      .Add(FIELD(loadingView))
      .Add(FIELD(loadedView))
      .Add(FIELD(sendBtn))
      .Add(FIELD(askBtn))
      .Add(FIELD(cooldownText))
      .Add(FIELD(askLabel))
      .Add(FIELD(waitingForHelpCntText))
      .Add(FIELD(lifeBankFullKey), LocalizationKeyAttribute{})
      .Add(FIELD(onAskBtnInteractableChanged));
}

void ChatView::OnCreate() {
  AddOnClickAsyncListener(clanInfoBtn, [this] { return OnClanInfoBtnClick(); });
  AddOnClickAsyncListener(askBtn, [this] { return OnAskBtnClicked(); });
  sendBtn->SetSender(User::SendMessageAsync);
  sendBtn->SetReservedTexts(IsReservedChatText);
}

void ChatView::OnFirstFrame() {
  messageListView->Get<ChatScroll>()->onReachedTop.Subscribe(this, [this] {
    if (const auto top = gaps.Top()) FillGapAsync(*top).Forget();
  });
  const auto clanIds = FollowAccount([] { return OnStrValueChangedAsObservable(User::ClanId()); });
  clanIds.Subscribe(this, [this](const std::string& id) { OnClanChanged(id); });
  const auto askTimes = FollowAccount([] { return OnValueChangedAsObservable(User::LastAskForHelpTime()); });
  // A player without a stored ask gets the earliest time, which leaves any ordinary cooldown long
  // over, so the button opens.
  askTimes.Subscribe(
      this, [this](const Snapshot& time) { lastAskTime = time.Exists() ? ToDateTime(time) : DateTime::MinValue(); });
  OnFloatValueChangedAsObservable(DBCache::HelpRequestCooldown()).Subscribe(this, [this](float hours) {
    askCooldownHours = hours;
  });
  OnIntValueChangedAsObservable(DBCache::HelpsPerRequest()).Subscribe(this, [this](int helps) {
    // While the number is still 0, `IsAnswered` ends no request, so rows of requests with all
    // their helps may be up by now and must be judged again.
    helpsPerRequest = helps;
    JudgeRequestsAgain();
  });
}

// The number may go down and up again: a request that it answered needs helps once more, and shows again.
void ChatView::JudgeRequestsAgain() {
  // Both lists are filled before anything changes, since `EndAnsweredRequest` alters the two maps
  // that these loops walk. If the number goes from 3 to 5, a request with 3 helps moves from
  // `answered` back to a row; if it goes back to 3, the row ends again.
  std::vector<Message> ended;
  for (const auto& [id, entry] : shown) {
    if (IsAnswered(entry.row->Data())) ended.push_back(entry.row->Data());
  }
  std::vector<Message> open;
  for (const auto& [id, message] : answered) {
    if (!IsAnswered(message)) open.push_back(message);
  }
  for (const Message& message : ended) EndAnsweredRequest(message);
  if (open.empty()) return;
  messageListView->Get<ChatScroll>()->Insert([&] {
    for (const Message& message : open) {
      answered.erase(message.Id());
      // As `Older`, the row goes where its time puts it, without scrolling the list or counting as
      // unread.
      OnMsgReceived(message, Arrival::Older);
    }
  });
}

void ChatView::OnUpdate() {
  ShowAskCooldown();
  FillGapsInSight();
  if (!IsInSight()) return;
  // `seen` keeps up with `newest` only while the chat is in sight. Once it is not, `seen` stands
  // still and marks where the late messages begin.
  seen = newest;
  UnreadMessages& unread = Shared<UnreadMessages>();
  if (unread.Count().Get() > 0) unread.Clear();
}

void ChatView::OnDestroy() {
  // The watches go first, so that no value makes a row while the rest is taken down. The cancelled
  // token is the one that page reads and closing rows wait with.
  clanWatch.Dispose();
  messageWatches.Clear();
  closingRows.Cancel();
  shown.clear();
}

void ChatView::OnClanChanged(const std::string& newClanId) {
  // The id must be set before `ClearMessages`, because `SetCaughtUp` shows the loading view only
  // for a clan. Resetting `isAdmin` makes the first record of the new clan bind the messages,
  // whatever the player's role.
  clanId = newClanId;
  isAdmin.reset();
  clanWatch.Dispose();
  ClearMessages();
  clanNameText->SetText("");
  if (!realtime::IsValidKey(clanId)) return;
  clanWatch = OnValueChangedAsObservable(DBCache::Clans().Child(clanId)).Subscribe([this](const Snapshot& clan) {
    if (clan.Exists()) OnClanRecord(ClanInfo(clan));
  });
}

void ChatView::OnClanRecord(const ClanInfo& clan) {
  clanIconImage->SetSprite(Container::Instance()->GetClanIcon(clan.Icon()));
  clanNameText->SetText(ToRTLString(clan.Name()));
  // A new admin inherits the open requests to join.
  const bool admin = clan.AdminId() == User::Id();
  // The exchange stores the new role and compares it with the old one: unknown to false binds,
  // false to true binds again, and false to false does not, so a new name or icon leaves the rows
  // alone.
  if (std::exchange(isAdmin, admin) != admin) BindMessages();
}

DbRef ChatView::ClanMessages() const { return DBCache::Messages().Child(clanId); }

void ChatView::BindMessages() {
  // Rows from an earlier role must go too, as a former admin may no longer see requests to join.
  // The windows overlap, and `OnMsgReceived` gives a message that comes through two of them a
  // single row.
  ClearMessages();
  const DbRef chat = ClanMessages();
  Follow(NewestPage(chat), true);
  // A request for lives has an empty text, so the index of texts finds the open ones behind a flood of texts.
  const std::string help;
  Follow(chat.OrderByChild("content").StartAt(help).EndAt(help).LimitToLast(kChatPage), false);
  if (isAdmin != true) return;
  const std::string request(Message::kJoinRequest);
  // Starting and ending at the same text selects exactly that text, and the limit keeps the last
  // 50 of them.
  Follow(chat.OrderByChild("content").StartAt(request).EndAt(request).LimitToLast(kChatPage), false);
}

// The newest page tells when the history has arrived; only what comes in there after that is new.
void ChatView::Follow(DbQuery window, bool isNewest) {
  // The window's memory lives in the callback, so it lasts from value to value and goes with the
  // watch. A window that is bound again starts afresh.
  const auto rows = std::make_shared<ChatWindow>(window.GetQuery());
  messageWatches.Add(OnValueChangedAsObservable(window).Subscribe([this, rows, isNewest](const Snapshot& node) {
    const ChatWindow::Difference difference = rows->Follow(node);
    // The first value of the newest page finds `isCaughtUp` false and is history; its later values
    // are new. The windows of requests always bring history, even for a request sent this moment.
    const Arrival arrival = isNewest && isCaughtUp ? Arrival::New : Arrival::History;
    for (const Snapshot& message : difference.added) OnMsgReceived(Message(message), arrival);
    if (!difference.reachedBack.empty()) {
      messageListView->Get<ChatScroll>()->Insert([&] {
        for (const Snapshot& message : difference.reachedBack) OnMsgReceived(Message(message), Arrival::Older);
      });
    }
    // The rows of this value are in the list by now, so a gap above a removed row can pass to one
    // of them.
    for (const std::string& id : difference.removed) OnMsgRemoved(id).Forget();
    if (!isNewest) return;
    const std::vector<Snapshot> messages = node.Children();
    newest = messages.empty() ? std::nullopt : std::optional(PageEnd::Of(messages.back()));
    if (!isCaughtUp || IsInSight()) seen = newest;
    // This has to come before `SetCaughtUp`, since `isCaughtUp` still tells here whether the value
    // is the first.
    gaps.OnNewestPage(node, difference, !isCaughtUp, [this](const std::string& id) { return shown.contains(id); });
    if (!isCaughtUp) {
      SetCaughtUp(true);
    } else if (!IsInSight()) {
      ReadGapsOutOfSightAsync().Forget();
    }
  }));
}

// Without a clan both views are off; with one, the loading view shows until the first newest page
// has been handled, then the loaded view.
void ChatView::SetCaughtUp(bool value) {
  isCaughtUp = value;
  loadingView->SetActive(!value && !clanId.empty());
  loadedView->SetActive(value);
}

void ChatView::ClearMessages() {
  // The old watches end before anything is emptied, so none of them can add a row to the cleared
  // list. Clearing `shown` also drops the watches on single requests, and the badge is counted
  // last, when no row is left to count.
  messageWatches.Clear();
  closingRows.Restart();
  shown.clear();
  answered.clear();
  texts.Clear();
  gaps.Clear();
  newest.reset();
  seen.reset();
  messageListView->Get<ChatScroll>()->Restart();
  SetCaughtUp(false);
  messageListView->Clear();
  Shared<UnreadMessages>().Clear();
  ShowWaitingForHelpCnt();
}

bool ChatView::OnMsgReceived(const Message& message, Arrival arrival) {
  // Messages that are passed over still return true, because false is kept for a text that found
  // no room.
  if (!message.IsReadable() || !RowsCanShow(message) || (IsForAdminOnly(message) && isAdmin != true)) return true;
  if (IsAnswered(message)) {
    EndAnsweredRequest(message);
    return true;
  }
  const auto countIfUnread = [&] {
    const bool arrivesNow = arrival == Arrival::New || arrival == Arrival::Late;
    if (arrivesNow && !IsInSight()) Shared<UnreadMessages>().Add(message.Id());
  };
  // Only the newest page tells what arrives now, and a request's own window may have made its row, as history, before
  // the newest page heard of it.
  if (shown.contains(message.Id())) {
    countIfUnread();
    return true;
  }
  if (!WaitsForAnswer(message)) {
    // With 200 texts listed, a newer one gives back the id of the oldest, whose row then closes.
    // One older than all 200 gives back its own id and gets no row.
    const auto gone = texts.Add(message.CreatedAt(), message.Id());
    if (gone == message.Id()) return false;
    if (gone) OnMsgRemoved(*gone).Forget();
  }
  Shown& entry = shown[message.Id()];
  entry.row = messageListView->Append(message).As<MessageListItem>();
  PlaceInOrder(entry.row);
  if (IsHelpRequest(message)) {
    // `ChatWindow` reports what was added or removed, not what changed, so a request needs its own
    // watch for helps to reach its row. The watch ends when the entry leaves `shown`.
    entry.changes =
        OnValueChangedAsObservable(ClanMessages().Child(message.Id())).Subscribe([this](const Snapshot& node) {
          OnMsgChanged(node);
        });
    ShowWaitingForHelpCnt();
  }
  countIfUnread();
  // Scrolling to the newest would pull the player away from the place where older rows are being
  // read in.
  if (arrival == Arrival::Older || arrival == Arrival::Late) return true;
  messageListView->Get<ChatScroll>()->ShowNewest();
  return true;
}

// An event message that no row has a part for is not listed at all: this game posts none, so only another client writes
// one, and its row would be an empty bubble.
bool ChatView::RowsCanShow(const Message& message) const {
  // The template answers for all rows, so none has to be made first. If it is not a
  // `MessageListItem`, every message passes.
  const Ref<MessageListItem> row = messageListView->ItemTemplate().As<MessageListItem>();
  return !row || row->CanShow(message);
}

// Rows come from several windows and pages, so each goes where its time puts it. Most are the newest.
void ChatView::PlaceInOrder(const Ref<MessageListItem>& row) {
  // Messages of one write share their time, so the id settles their order.
  const auto sortKey = [](const Message& message) { return std::pair(message.CreatedAt(), message.Id()); };
  const auto key = sortKey(row->Data());
  // The row climbs from where it was appended until the one before it is smaller. With times 10,
  // 20, 40 and a new 30, it passes 40, stops at 20 and lands at index 2.
  int index = row->GetObject().SiblingIndex();
  while (index > 0) {
    const auto before = messageListView->GetItem(index - 1);
    if (before && sortKey(before->Data()) < key) break;
    --index;
  }
  row->GetObject().SetSiblingIndex(index);
}

void ChatView::FillGapsInSight() {
  // This runs every frame, so it must not start another read while one is under way.
  if (gaps.IsReading() || !isCaughtUp) return;
  const auto rowOf = [this](const std::string& key) -> const Object* {
    const auto entry = shown.find(key);
    return entry == shown.end() ? nullptr : &entry->second.row->GetObject();
  };
  if (const auto below = gaps.InSight(*messageListView->Get<ChatScroll>(), rowOf)) FillGapAsync(*below).Forget();
}

// What a flood leaves in a gap while the chat is out of sight arrived then, and is as unread as what the newest page
// shows: the gap is read at once, as far as it holds what came after the player last saw the chat.
Task<> ChatView::ReadGapsOutOfSightAsync() {
  // The gaps are asked for anew after each page, because `Take` moves or closes them. The loop
  // ends when the chat comes into sight, no late gap is left, or a page could not be read.
  while (!IsInSight()) {
    const std::vector<std::string> late = gaps.EndingAfter(seen);
    if (late.empty() || !co_await FillGapAsync(late.front())) co_return;
  }
}

Task<bool> ChatView::FillGapAsync(std::string below) {
  if (!isCaughtUp) co_return false;
  const auto page = co_await gaps.ReadAsync(ClanMessages(), below, closingRows.Token());
  if (!page) co_return false;
  const auto show = [this](const Snapshot& node) {
    const Message message(node);
    // With `seen` at time 100, a message of 90 is older and one of 110 is late. No `seen` means
    // that the chat was empty when last looked at, so everything came later.
    const bool isLate = !seen || IsBefore(*seen, PageEnd::Of(node));
    // `OnMsgReceived` returns true for a message that has a row, so texts are checked first:
    // `Take` must get false for those.
    return !texts.Contains(message.Id()) && OnMsgReceived(message, isLate ? Arrival::Late : Arrival::Older);
  };
  const auto hasRow = [this](const std::string& id) { return shown.contains(id); };
  messageListView->Get<ChatScroll>()->Insert([&] { gaps.Take(below, *page, show, hasRow); });
  co_return true;
}

void ChatView::OnMsgChanged(const Snapshot& node) {
  const auto entry = shown.find(node.Key());
  // A message that is gone is left to `Follow`, which closes its row when the window reports it
  // removed.
  if (!node.Exists() || entry == shown.end()) return;
  const Ref<MessageListItem>& row = entry->second.row;
  if (node.GetValue() == row->Data().Dic().ToValue()) return;
  const Message message(node);
  if (IsAnswered(message)) return EndAnsweredRequest(message);
  row->RefreshWith(message);
  ShowWaitingForHelpCnt();
}

Task<> ChatView::OnMsgRemoved(std::string messageId) {
  // The message has left the chat, so `answered` and the unread count forget it too.
  // `EndAnsweredRequest` goes straight to `CloseRowAsync` instead, as its message is still stored.
  answered.erase(messageId);
  Shared<UnreadMessages>().Remove(messageId);
  return CloseRowAsync(std::move(messageId));
}

Task<> ChatView::CloseRowAsync(std::string messageId) {
  const auto entry = shown.find(messageId);
  if (entry == shown.end()) co_return;
  // The row is held by its own reference because the entry goes before the animation starts. From
  // then on the message counts as having no row, though the old one is still on the screen.
  const Ref<MessageListItem> row = entry->second.row;
  shown.erase(entry);
  texts.Remove(messageId);
  // Rows that are closing have no message any more.
  std::optional<std::string> nextId;
  // When A closes in a list of A, B and C while B is closing already, B is passed over and a gap
  // above A moves to C.
  for (int next = row->GetObject().SiblingIndex() + 1; next < messageListView->Count() && !nextId; ++next) {
    const std::string id = messageListView->GetItem(next)->Data().Id();
    if (shown.contains(id)) nextId = id;
  }
  gaps.OnRowRemoved(messageId, nextId);
  ShowWaitingForHelpCnt();
  co_await WithCancellation(row->OnAskHelpMessageRemoved(), closingRows.Token());
  // The index is read again, since rows may have come or gone above this one during the animation.
  messageListView->Remove(row->GetObject().SiblingIndex());
}

bool ChatView::IsAnswered(const Message& message) const {
  // If a request needs 5 helps, 4 leave it open, while 5 or 6 end it. A number of 0 is not known
  // yet and ends none.
  return IsHelpRequest(message) && helpsPerRequest > 0 && message.Lives() >= helpsPerRequest;
}

// The request stays where it is stored: only its row goes, and a greater number brings it back.
void ChatView::EndAnsweredRequest(const Message& message) {
  answered.insert_or_assign(message.Id(), message);
  CloseRowAsync(message.Id()).Forget();
}

void ChatView::ShowWaitingForHelpCnt() {
  // Counted afresh from the rows, so call this after a request joins or leaves `shown` or its
  // message changes.
  const auto waits = [](const auto& entry) { return WaitsForMyHelp(entry.second.row->Data()); };
  ShowBadgeCount(waitingForHelpCntText, static_cast<int>(std::ranges::count_if(shown, waits)));
}

bool ChatView::IsInSight() const {
  const Object& screen = Container::Instance()->MainUIStack()->GetObject();
  // One point decides, the position of this view, so the chat may count as out of sight while part
  // of it still shows.
  return IsRunning() && ScreenRect(screen).Contains(ScreenPosition(GetObject()));
}

Task<> ChatView::OnClanInfoBtnClick() { return ShowClanAsync(clanId); }

Task<> ChatView::OnAskBtnClicked() {
  return AskForLivesAsync([](CancellationToken) { return User::AskForHelpAsync(); }, lifeBankFullKey);
}

// By the game's shared clock, as the service, which stamped the last ask, judges the next.
void ChatView::ShowAskCooldown() {
  // With a cooldown of 4 hours and an ask 1.5 hours ago, 2.5 hours are left. At zero or below the
  // button opens.
  const TimeSpan left =
      TimeSpan::FromHours(askCooldownHours) - (Container::NetworkTimestamp().SystemDate() - lastAskTime);
  const bool isCoolingDown = left > TimeSpan();
  if (isCoolingDown) cooldownText->SetText(ToRTLString(ToReadableString(left)));
  // Interactable while cooling down, or not interactable without a cooldown, means that the button
  // is behind; otherwise the setter is not called.
  if (askBtn->Interactable() == isCoolingDown) SetAskBtnCooldownEnabled(isCoolingDown);
}

void ChatView::SetAskBtnCooldownEnabled(bool on) {
  // The event goes out only if the button really changes, while the labels are set on every call.
  if (askBtn->Interactable() == on) {
    askBtn->SetInteractable(!on);
    onAskBtnInteractableChanged.Emit(!on);
  }
  cooldownText->GetObject().SetActive(on);
  if (askLabel) askLabel->SetActive(!on);
}

}  // namespace zembrel::social
