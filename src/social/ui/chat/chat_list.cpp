#include "social/ui/chat/chat_list.h"

#include "engine/async/observable_ops.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/device_time.h"
#include "social/backend/readers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(SentTimeLabel);
ZEMBREL_COMPONENT(ChatScroll);

void ShowTypedText(Text& label, const std::string& text) {
  const std::u32string characters = ToUtf32(text);
  const auto firstLetter = std::ranges::find_if(characters, IsLetter);
  const bool startsAtRight = firstLetter != characters.end() && IsRightToLeft(*firstLetter);
  // Not `ToRTLString`: that looks for markup, and takes apart emoji of several characters.
  label.SetOrder(TextOrder::Logical);
  label.SetAlign(startsAtRight ? TextAlign::TopRight : TextAlign::TopLeft);
  label.SetText(text);
}

std::optional<std::string> RecentTexts::Add(std::string messageId) {
  ids.push_back(std::move(messageId));
  if (ids.size() <= kMost) return std::nullopt;
  const std::string oldest = ids.front();
  ids.pop_front();
  return oldest;
}

bool RecentTexts::AddOldest(std::string messageId) {
  if (ids.size() >= kMost) return false;
  ids.push_front(std::move(messageId));
  return true;
}

ChatWindow::Difference ChatWindow::Follow(const Snapshot& window) {
  Difference difference;
  const auto now = query.Rows(window.GetValue());
  std::map<std::string, Value> next(now.begin(), now.end());
  for (const auto& [key, row] : now) {
    if (!rows.contains(key)) difference.added.push_back(window.Child(key));
  }
  const bool isFull = query.limit && now.size() >= *query.limit;
  for (const auto& row : rows) {
    if (next.contains(row.first)) continue;
    const bool slidOut =
        isFull && (query.limitFromEnd ? query.Before(row, now.front()) : query.Before(now.back(), row));
    if (!slidOut) difference.removed.push_back(row.first);
  }
  rows = std::move(next);
  return difference;
}

DbQuery NewestPage(const DbRef& chat) { return chat.OrderByChild("createdAt").LimitToLast(kChatPage); }

Task<std::vector<Snapshot>> ReadPageBeforeAsync(DbRef chat, Value oldestTime) {
  // The oldest time again, for the messages that share it.
  const Snapshot page =
      co_await GetValueAsync(chat.OrderByChild("createdAt").EndAt(oldestTime).LimitToLast(kChatPage + 1));
  std::vector<Snapshot> messages = page.Children();
  std::ranges::reverse(messages);
  co_return messages;
}

Value OldestTime(const std::vector<DateTime>& times) {
  if (times.empty()) return Value(DateTime::MinValue().UnixMillis());
  return Value(std::ranges::min(times).UnixMillis());
}

void SentTimeLabel::SetSentAt(const DateTime& time) {
  sentAt = time;
  UpdateTime();
}

void SentTimeLabel::UpdateTime() {
  Get<Text>()->SetText(services::Tr(sendTimeKey, ToReadableString(DeviceNow() - sentAt)));
}

void ChatScroll::OnEnable() {
  RefreshMessageSendTime();
  const Observable<> ticks = Interval(Container::Instance()->MsgSentTimeUpdateInterval());
  ticking = Merge(ticks, services::Localization::Instance().TextsChanged()).Subscribe([this] {
    if (IsRunning()) RefreshMessageSendTime();
  });
}

void ChatScroll::OnLateUpdate() {
  constexpr float kTopMargin = 40;
  const Ref<ScrollView> scroll = Get<ScrollView>();
  if (scrollPending && !scroll->IsDragging()) {
    scrollPending = false;
    scroll->SetVerticalNormalizedPosition(0);
  }
  const bool isAtTop = scroll->Range().y <= 0 || scroll->Offset().y <= kTopMargin;
  if (isAtTop && !wasAtTop) onReachedTop.Emit();
  wasAtTop = isAtTop;
}

void ChatScroll::InsertAbove(const std::function<void()>& insert) {
  const Ref<ScrollView> scroll = Get<ScrollView>();
  const float rangeBefore = scroll->Range().y;
  insert();
  const Vec2 offset = scroll->Offset();
  scroll->SetOffset({offset.x, offset.y + scroll->Range().y - rangeBefore});
}

void ChatScroll::RefreshMessageSendTime() {
  for (const auto& label : GetObject().GetAllInChildren<SentTimeLabel>()) label->UpdateTime();
}

}  // namespace zembrel::social
