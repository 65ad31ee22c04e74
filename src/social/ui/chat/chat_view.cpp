#include "social/ui/chat/chat_view.h"

#include "engine/async/observable_ops.h"
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "social/backend/clan_chat.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/chat/chat_actions.h"
#include "social/ui/chat/unread_messages.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/follow_account.h"
#include "social/ui/core/open_clan.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

bool IsHelpRequest(const Message& message) { return message.Content().empty(); }

bool IsForAdminOnly(const Message& message) {
  return message.Content().find(Message::kJoinRequest) != std::string::npos;
}

bool WaitsForAnswer(const Message& message) {
  return IsHelpRequest(message) || message.Content() == Message::kJoinRequest || message.Content() == Message::kGift;
}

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
      .Add(FIELD(lifeBankFullKey))
      .Add(FIELD(onAskBtnInteractableChanged));
}

void ChatView::OnCreate() {
  AddOnClickAsyncListener(clanInfoBtn, [this] { return OnClanInfoBtnClick(); });
  AddOnClickAsyncListener(askBtn, [this] { return OnAskBtnClicked(); });
  sendBtn->SetSender(User::SendMessageAsync);
  sendBtn->SetReservedTexts(IsReservedChatText);
}

void ChatView::OnFirstFrame() {
  const auto clanIds = FollowAccount([] { return OnStrValueChangedAsObservable(User::ClanId()); });
  clanIds.Subscribe(this, [this](const std::string& id) { OnClanChanged(id); });
  const auto askTimes = FollowAccount([] { return OnValueChangedAsObservable(User::LastAskForHelpTime()); });
  askTimes.Subscribe(
      this, [this](const Snapshot& time) { lastAskTime = time.Exists() ? ToDateTime(time) : DateTime::MinValue(); });
  OnFloatValueChangedAsObservable(DBCache::HelpRequestCooldown()).Subscribe(this, [this](float hours) {
    askCooldownHours = hours;
  });
}

void ChatView::OnUpdate() {
  ShowAskCooldown();
  UnreadMessages& unread = Shared<UnreadMessages>();
  if (unread.Count().Get() > 0 && IsInSight()) unread.Clear();
}

void ChatView::OnDestroy() {
  clanWatch.Dispose();
  messageWatches.Clear();
  closingRows.Cancel();
  shown.clear();
}

void ChatView::OnClanChanged(const std::string& newClanId) {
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
  if (std::exchange(isAdmin, admin) != admin) BindMessages();
}

DbRef ChatView::ClanMessages() const { return DBCache::Messages().Child(clanId); }

void ChatView::BindMessages() {
  ClearMessages();
  messageWatches.Add(OnChildAddedAsObservable(ClanMessages()).Subscribe([this](const Snapshot& node) {
    OnMsgReceived(Message(node));
  }));
  messageWatches.Add(OnChildRemovedAsObservable(ClanMessages()).Subscribe([this](const Snapshot& node) {
    return OnMsgRemoved(node.Key());
  }));
  // The first value of the whole node follows the children that it holds.
  messageWatches.Add(Take(OnValueChangedAsObservable(ClanMessages()), 1).Subscribe([this] { SetCaughtUp(true); }));
}

void ChatView::SetCaughtUp(bool value) {
  isCaughtUp = value;
  loadingView->SetActive(!value && !clanId.empty());
  loadedView->SetActive(value);
}

void ChatView::ClearMessages() {
  messageWatches.Clear();
  closingRows.Restart();
  shown.clear();
  texts.Clear();
  SetCaughtUp(false);
  messageListView->Clear();
  Shared<UnreadMessages>().Clear();
  ShowWaitingForHelpCnt();
}

void ChatView::OnMsgReceived(const Message& message) {
  if (IsForAdminOnly(message) && isAdmin != true) return;
  if (!WaitsForAnswer(message)) {
    if (const auto oldest = texts.Add(message.Id())) OnMsgRemoved(*oldest).Forget();
  }
  Shown& entry = shown[message.Id()];
  entry.row = messageListView->Append(message).As<MessageListItem>();
  if (IsHelpRequest(message)) {
    entry.changes =
        OnValueChangedAsObservable(ClanMessages().Child(message.Id())).Subscribe([this](const Snapshot& node) {
          OnMsgChanged(node);
        });
    ShowWaitingForHelpCnt();
  }
  if (isCaughtUp && !IsInSight()) Shared<UnreadMessages>().Add(message.Id());
  messageListView->Get<ChatScroll>()->ShowNewest();
}

void ChatView::OnMsgChanged(const Snapshot& node) {
  const auto entry = shown.find(node.Key());
  if (!node.Exists() || entry == shown.end()) return;
  const Ref<MessageListItem>& row = entry->second.row;
  if (node.GetValue() == row->Data().Dic().ToValue()) return;
  row->RefreshWith(Message(node));
  ShowWaitingForHelpCnt();
}

Task<> ChatView::OnMsgRemoved(std::string messageId) {
  const auto entry = shown.find(messageId);
  if (entry == shown.end()) co_return;
  const Ref<MessageListItem> row = entry->second.row;
  shown.erase(entry);
  ShowWaitingForHelpCnt();
  co_await WithCancellation(row->OnAskHelpMessageRemoved(), closingRows.Token());
  messageListView->Remove(row->GetObject().SiblingIndex());
}

void ChatView::ShowWaitingForHelpCnt() {
  const auto waits = [](const auto& entry) { return WaitsForMyHelp(entry.second.row->Data()); };
  ShowBadgeCount(waitingForHelpCntText, static_cast<int>(std::ranges::count_if(shown, waits)));
}

bool ChatView::IsInSight() const {
  const Object& screen = Container::Instance()->MainUIStack()->GetObject();
  return IsRunning() && ScreenRect(screen).Contains(ScreenPosition(GetObject()));
}

Task<> ChatView::OnClanInfoBtnClick() { return ShowClanAsync(clanId); }

Task<> ChatView::OnAskBtnClicked() { return AskForLivesAsync(User::AskForHelpAsync, lifeBankFullKey); }

void ChatView::ShowAskCooldown() {
  const TimeSpan left = TimeSpan::FromHours(askCooldownHours) - (DeviceNow() - lastAskTime);
  const bool isCoolingDown = left > TimeSpan();
  if (isCoolingDown) cooldownText->SetText(ToRTLString(ToReadableString(left)));
  if (askBtn->Interactable() == isCoolingDown) SetAskBtnCooldownEnabled(isCoolingDown);
}

void ChatView::SetAskBtnCooldownEnabled(bool on) {
  if (askBtn->Interactable() == on) {
    askBtn->SetInteractable(!on);
    onAskBtnInteractableChanged.Emit(!on);
  }
  cooldownText->GetObject().SetActive(on);
  if (askLabel) askLabel->SetActive(!on);
}

}  // namespace zembrel::social
