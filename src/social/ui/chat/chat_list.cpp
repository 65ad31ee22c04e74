#include "social/ui/chat/chat_list.h"

#include <ranges>

#include "engine/async/observable_ops.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/text.h"
#include "engine/core/errors.h"
#include "engine/core/finally.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "services/localization/rtl_mirror.h"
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

void LeadWithName(Object& header) {
  const bool fromTheRight = services::CurrentLanguageIsRightToLeft();
  header.Get<RowLayout>()->SetAlign(fromTheRight ? LayoutAlign::Right : LayoutAlign::Left);
  if (const Ref<Object> name = header.Find("Name")) name->SetSiblingIndex(fromTheRight ? header.ChildCount() - 1 : 0);
}

namespace {

bool StandsAtTheRight(bool isMine) { return isMine != services::CurrentLanguageIsRightToLeft(); }

}  // namespace

void PlaceBySender(Object& row, Object& picture, bool isMine) {
  const bool atTheRight = StandsAtTheRight(isMine);
  row.Get<RowLayout>()->SetAlign(atTheRight ? LayoutAlign::TopRight : LayoutAlign::TopLeft);
  picture.SetSiblingIndex(atTheRight ? row.ChildCount() - 1 : 0);
}

void PointBubblesAtSender(Object& row, bool isMine) {
  // Each bubble keeps its sender's colours; its tail points at the sender's picture.
  struct Tails {
    std::string_view left, right;
  };
  constexpr Tails kBubbles[] = {{"bubble_own_left", "bubble_own"}, {"bubble_other", "bubble_other_right"}};
  const bool atTheRight = StandsAtTheRight(isMine);
  for (const Ref<Image>& image : row.GetAllInChildren<Image>(Inactive::Include)) {
    const std::string& shown = image->GetSprite().Name();
    for (const Tails& bubble : kBubbles) {
      if (shown != bubble.left && shown != bubble.right) continue;
      const std::string_view wanted = atTheRight ? bubble.right : bubble.left;
      if (shown != wanted) image->SetSprite(wanted);
    }
  }
}

std::optional<std::string> RecentTexts::Add(const DateTime& time, std::string messageId) {
  if (timeOf.contains(messageId)) return std::nullopt;
  timeOf.emplace(messageId, time);
  byTime.emplace(time, std::move(messageId));
  if (byTime.size() <= kMost) return std::nullopt;
  std::string oldest = byTime.begin()->second;
  byTime.erase(byTime.begin());
  timeOf.erase(oldest);
  return oldest;
}

void RecentTexts::Remove(const std::string& messageId) {
  const auto entry = timeOf.find(messageId);
  if (entry == timeOf.end()) return;
  byTime.erase({entry->second, messageId});
  timeOf.erase(entry);
}

void RecentTexts::Clear() {
  byTime.clear();
  timeOf.clear();
}

ChatWindow::Difference ChatWindow::Follow(const Snapshot& window) {
  Difference difference;
  const auto now = query.Rows(window.GetValue());
  std::map<std::string, Value> next(now.begin(), now.end());
  // The edge of the rows that the window held when it was last full, past which it can only have reached back. A window
  // short of full, because messages went on this device before the service refilled it, keeps the edge that it had.
  if (query.limit && rows.size() >= *query.limit) {
    const auto before = [&](const realtime::Query::Row& a, const realtime::Query::Row& b) {
      return query.Before(a, b);
    };
    const std::vector<realtime::Query::Row> held(rows.begin(), rows.end());
    edge = query.limitFromEnd ? std::ranges::min(held, before) : std::ranges::max(held, before);
  }
  for (const auto& row : now) {
    if (rows.contains(row.first)) continue;
    const bool isBeyond = edge && (query.limitFromEnd ? query.Before(row, *edge) : query.Before(*edge, row));
    (isBeyond ? difference.reachedBack : difference.added).push_back(window.Child(row.first));
  }
  const bool isFull = query.limit && now.size() >= *query.limit;
  bool isKept = false;
  bool hasSlidOut = false;
  for (const auto& row : rows) {
    if (next.contains(row.first)) {
      isKept = true;
      continue;
    }
    const bool slidOut =
        isFull && (query.limitFromEnd ? query.Before(row, now.front()) : query.Before(now.back(), row));
    hasSlidOut = hasSlidOut || slidOut;
    if (!slidOut) difference.removed.push_back(row.first);
  }
  difference.isApart = hasSlidOut && !isKept;
  rows = std::move(next);
  return difference;
}

DbQuery NewestPage(const DbRef& chat) { return chat.OrderByChild("createdAt").LimitToLast(kChatPage); }

Task<std::vector<Snapshot>> ReadPageBeforeAsync(DbRef chat, PageEnd end) {
  const DbQuery byTime = chat.OrderByChild("createdAt");
  const auto same = GetValueAsync(byTime.StartAt(end.time).EndAt(end.time));
  const auto before = GetValueAsync(byTime.EndAt(Value(end.time.AsInt() - 1)).LimitToLast(kChatPage));
  co_await WhenAll(same, before);
  const realtime::Query order{.orderBy = "createdAt"};
  const realtime::Query::Row last{end.key, Value::Of({{"createdAt", end.time}})};
  std::vector<Snapshot> messages = before.Result().Children();
  for (Snapshot& message : same.Result().Children()) {
    if (order.Before({message.Key(), message.GetValue()}, last)) messages.push_back(std::move(message));
  }
  if (messages.size() > size_t{kChatPage}) messages.erase(messages.begin(), messages.end() - kChatPage);
  std::ranges::reverse(messages);
  co_return messages;
}

bool IsBefore(const PageEnd& a, const PageEnd& b) {
  const realtime::Query order{.orderBy = "createdAt"};
  const auto asRow = [](const PageEnd& end) {
    return realtime::Query::Row{end.key, Value::Of({{"createdAt", end.time}})};
  };
  return order.Before(asRow(a), asRow(b));
}

void ChatGaps::Clear() {
  gaps.clear();
  hasReachedStart = false;
  isReading = false;
}

void ChatGaps::OnNewestPage(const Snapshot& window, const ChatWindow::Difference& difference, bool isFirst,
                            const HasRow& hasRow) {
  const std::vector<Snapshot> rows = window.Children();
  if (rows.empty()) return;
  // A page of messages that get no row still has a gap above it: the gap then lies above its oldest message.
  auto below = std::ranges::find_if(rows, [&](const Snapshot& row) { return hasRow(row.Key()); });
  if (below == rows.end()) below = rows.begin();
  const PageEnd front = PageEnd::Of(rows.front());
  // A page whose messages are removed reaches back into the gap above it, and what it brings has rows: the gap now
  // ends there, or its reading would stop at the first of them. What is left of the gaps that it reaches past lies
  // above the same row, so they become one.
  bool isReachedPast = false;
  bool isTopReachedPast = false;
  std::erase_if(gaps, [&](const Gap& gap) {
    if (!IsBefore(front, gap.end)) return false;
    isReachedPast = true;
    isTopReachedPast = isTopReachedPast || gap.isTop;
    return true;
  });
  if (isReachedPast) gaps.push_back({below->Key(), front, isTopReachedPast});
  const bool isTop = !hasReachedStart && !Top();
  if (!isTop && !(!isFirst && difference.isApart)) return;
  gaps.push_back({below->Key(), front, isTop});
}

std::optional<std::string> ChatGaps::Top() const {
  const auto top = std::ranges::find(gaps, true, &Gap::isTop);
  if (top == gaps.end()) return std::nullopt;
  return top->below;
}

std::vector<std::string> ChatGaps::Between() const {
  std::vector<std::string> rows;
  for (const Gap& gap : gaps) {
    if (!gap.isTop) rows.push_back(gap.below);
  }
  return rows;
}

std::vector<std::string> ChatGaps::EndingAfter(const std::optional<PageEnd>& mark) const {
  std::vector<std::string> rows;
  for (const Gap& gap : gaps) {
    if (!mark || IsBefore(*mark, gap.end)) rows.push_back(gap.below);
  }
  return rows;
}

std::optional<std::string> ChatGaps::InSight(ChatScroll& scroll,
                                             const std::function<const Object*(const std::string& key)>& rowOf) const {
  if (const auto top = Top(); top && !scroll.CanScroll()) return top;
  for (const std::string& below : Between()) {
    const Object* row = rowOf(below);
    if (row ? scroll.Shows(*row) : scroll.ShowsNewest()) return below;
  }
  return std::nullopt;
}

Task<std::optional<std::vector<Snapshot>>> ChatGaps::ReadAsync(DbRef chat, std::string below, CancellationToken token) {
  const auto gap = std::ranges::find(gaps, below, &Gap::below);
  if (isReading || gap == gaps.end()) co_return std::nullopt;
  isReading = true;
  const Finally done([this] { isReading = false; });
  try {
    co_return co_await WithCancellation(ReadPageBeforeAsync(chat, gap->end), token);
  } catch (const Offline&) {
    // The gap stays, and is asked for again while the player is at it.
    co_return std::nullopt;
  }
}

void ChatGaps::Take(const std::string& below, const std::vector<Snapshot>& page, const Show& show,
                    const HasRow& hasRow) {
  const auto gap = std::ranges::find(gaps, below, &Gap::below);
  if (gap == gaps.end()) return;
  Gap rest = *gap;
  gaps.erase(gap);
  const PageEnd start = rest.end;
  bool isClosed = page.size() < size_t{kChatPage};
  for (const Snapshot& message : page) {
    if (!show(message)) {
      isClosed = true;
      break;
    }
    rest.end = PageEnd::Of(message);
    if (hasRow(message.Key())) rest.below = message.Key();
  }
  // A page that went past rows of requests, which do not end a read, may have read into the gap above them: what is
  // left of that gap is what is left of this one.
  std::erase_if(gaps, [&](const Gap& other) {
    const bool isReadInto = !IsBefore(other.end, rest.end) && IsBefore(other.end, start);
    if (isReadInto && other.isTop) rest.isTop = true;
    return isReadInto;
  });
  if (!isClosed) {
    gaps.push_back(std::move(rest));
  } else if (rest.isTop) {
    hasReachedStart = true;
  }
}

void ChatGaps::OnRowRemoved(const std::string& key, const std::optional<std::string>& next) {
  for (Gap& gap : gaps) {
    if (gap.below == key && next) gap.below = *next;
  }
}

void SentTimeLabel::SetSentAt(const DateTime& time) {
  sentAt = time;
  UpdateTime();
}

// The service stamped the message, so its age goes by the network's clock: a device's clock may be set to any time.
void SentTimeLabel::UpdateTime() {
  const TimeSpan age = Container::NetworkTimestamp().SystemDate() - sentAt;
  Get<Text>()->SetText(services::Tr(sendTimeKey, ToReadableString(age)));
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

void ChatScroll::Insert(const std::function<void()>& insert) {
  const Ref<ScrollView> scroll = Get<ScrollView>();
  const float rangeBefore = scroll->Range().y;
  // The last row in view stays where it is, and with it the others. It is the newest of them, which makes room for no
  // other.
  Ref<Object> shown;
  const std::vector<Ref<Object>> rows = scroll->Content()->Children();
  for (const Ref<Object>& row : std::views::reverse(rows)) {
    if (!Shows(*row)) continue;
    shown = row;
    break;
  }
  const float shownAt = shown ? shown->LocalPosition().y : 0;
  insert();
  const float moved = scroll->Range().y - rangeBefore;
  const Vec2 offset = scroll->Offset();
  const bool isShownStill = shown && shown->Parent() == scroll->Content();
  scroll->SetOffset({offset.x, offset.y + (isShownStill ? shownAt - shown->LocalPosition().y : moved)});
}

bool ChatScroll::Shows(const Object& row) {
  return ScreenRect(row).Overlaps(ScreenRect(*Get<ScrollView>()->GetViewport()));
}

bool ChatScroll::CanScroll() { return Get<ScrollView>()->Range().y > 0; }

bool ChatScroll::ShowsNewest() {
  const Ref<Object> content = Get<ScrollView>()->Content();
  return content->ChildCount() == 0 || Shows(*content->Child(content->ChildCount() - 1));
}

void ChatScroll::RefreshMessageSendTime() {
  for (const auto& label : GetObject().GetAllInChildren<SentTimeLabel>()) label->UpdateTime();
}

}  // namespace zembrel::social
