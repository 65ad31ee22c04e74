#include "social/ui/chat/chat_list.h"

#include "engine/async/observable_ops.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/device_time.h"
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

void SentTimeLabel::SetSentAt(const DateTime& time) {
  sentAt = time;
  UpdateTime();
}

void SentTimeLabel::UpdateTime() {
  Get<Text>()->SetText(services::Tr(sendTimeKey, ToReadableString(DeviceNow() - sentAt)));
}

void ChatScroll::OnFirstFrame() {
  const Observable<> ticks = Interval(Container::Instance()->MsgSentTimeUpdateInterval());
  Merge(ticks, services::Localization::Instance().TextsChanged()).Subscribe(this, [this] {
    if (IsRunning()) RefreshMessageSendTime();
  });
}

void ChatScroll::OnLateUpdate() {
  const Ref<ScrollView> scroll = Get<ScrollView>();
  if (!scrollPending || scroll->IsDragging()) return;
  scrollPending = false;
  scroll->SetVerticalNormalizedPosition(0);
}

void ChatScroll::RefreshMessageSendTime() {
  for (const auto& label : GetObject().GetAllInChildren<SentTimeLabel>()) label->UpdateTime();
}

}  // namespace zembrel::social
