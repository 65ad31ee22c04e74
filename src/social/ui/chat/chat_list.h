#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/async/cancellation.h"
#include "engine/async/observable.h"
#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "realtime/model/query.h"
#include "social/backend/values.h"

namespace zembrel {
class Text;
}

// What the lists of the two chats and their rows share.
namespace zembrel::social {

class ChatScroll;

// Shows what a player typed, character for character, starting from the side that its script starts from.
void ShowTypedText(Text& label, const std::string& text);

// Lays out a bubble's header, its "Name" and the time beside it, from the side where the language's lines begin, so
// that the name is read first.
void LeadWithName(Object& header);

// Puts a row at the side of its sender, with the sender's picture at the outer edge: the player's own at the side where
// the language's lines end, as the player's messages go in a chat read from the right, and everyone else's where they
// begin.
void PlaceBySender(Object& row, Object& picture, bool isMine);
// Turns the tails of the row's speech bubbles towards the side where `PlaceBySender` puts the sender's picture.
void PointBubblesAtSender(Object& row, bool isMine);

// The texts that have rows. A row costs some 70 KB, so only the newest keep theirs, far fewer than the database keeps.
// Requests and gifts do not count: they wait for an answer.
class RecentTexts {
 public:
  static constexpr size_t kMost = 200;

  // The message whose row must go to make room, if any: the oldest by its time, which is this one itself when it is
  // older than all the others and there is no room, so that it gets no row.
  std::optional<std::string> Add(const DateTime& time, std::string messageId);
  void Remove(const std::string& messageId);
  bool Contains(const std::string& messageId) const { return timeOf.contains(messageId); }
  void Clear();

 private:
  std::set<std::pair<DateTime, std::string>> byTime;
  std::map<std::string, DateTime> timeOf;
};

// A chat is read by pages of its newest messages by the service's time, never whole. The service keeps an index of
// the times; messages without one, which only the operator writes, come first.
inline constexpr int kChatPage = 50;
DbQuery NewestPage(const DbRef& chat);

// Where a page before ends: the message of this time and key, which it leaves out.
struct PageEnd {
  Value time;
  std::string key;

  static PageEnd Of(const std::string& key, const DateTime& time) { return {Value(time.UnixMillis()), key}; }
  static PageEnd Of(const Snapshot& message) { return Of(message.Key(), ToDateTime(message.Child("createdAt"))); }
};
// Whether the message at `a` comes before the one at `b` in the chat's order.
bool IsBefore(const PageEnd& a, const PageEnd& b);
// The page before `end`, newest first: kChatPage messages, and fewer only at the start of the chat. The messages of
// one write share their time, however many they are, so the page goes on from the end's key among them.
Task<std::vector<Snapshot>> ReadPageBeforeAsync(DbRef chat, PageEnd end);

// A live window on a chat, such as its newest page. It tells a message that was removed from one that only slid out
// because newer ones came in, which keeps its row.
class ChatWindow {
 public:
  struct Difference {
    // In the window's order, the oldest first.
    std::vector<Snapshot> added;
    std::vector<std::string> removed;
    // Not among `added`, in the same order: those older than all that the window held when it was last full, which it
    // reached back for as its messages went. They were in the chat before, so they arrive as history does.
    std::vector<Snapshot> reachedBack;
    // The window moved past all the rows that it had, so messages that it never held may lie between them and it.
    bool isApart = false;
  };

  explicit ChatWindow(realtime::Query query) : query(std::move(query)) {}

  // With each value of the window.
  Difference Follow(const Snapshot& window);

 private:
  realtime::Query query;
  std::map<std::string, Value> rows;
  std::optional<realtime::Query::Row> edge;
};

// The parts of a chat that were never read, each above the row of a message: the history before the first page, read
// when the player reaches the top, and what a flood left between the pages that the newest page went past, read once
// the row below it is in view. Each is read by pages until it reaches rows that were read, the start of the chat, or
// texts older than all that have rows and no room. Gaps that meet become one, which is read once.
class ChatGaps {
 public:
  using HasRow = std::function<bool(const std::string& key)>;
  // Makes a row of a message of a gap, if it gets one; false for a text that has a row already, or has no room.
  using Show = std::function<bool(const Snapshot& message)>;

  void Clear();
  // With each value of the newest page, once its rows are made. `isFirst` for the first value.
  void OnNewestPage(const Snapshot& window, const ChatWindow::Difference& difference, bool isFirst,
                    const HasRow& hasRow);
  // The row below the gap at the top, if there is one.
  std::optional<std::string> Top() const;
  // The rows below the others.
  std::vector<std::string> Between() const;
  // The rows below the gaps that end after `mark`, or below all of them without one: what came after it may lie there.
  std::vector<std::string> EndingAfter(const std::optional<PageEnd>& mark) const;
  bool IsReading() const { return isReading; }
  // The row below the gap to read while the player looks at `scroll`: the top one while the rows are too few to
  // scroll, as the list is at its top for good then, else one between the pages whose row `rowOf` finds in view. A gap
  // above a message that has no row lies below every older row, and shows with the newest.
  std::optional<std::string> InSight(ChatScroll& scroll,
                                     const std::function<const Object*(const std::string& key)>& rowOf) const;
  // The next page of the gap above `below`, for `Take`; none while another is being read, or offline.
  Task<std::optional<std::vector<Snapshot>>> ReadAsync(DbRef chat, std::string below, CancellationToken token);
  // Hands the messages of the page to `show`, newest first, and moves the gap past them or closes it.
  void Take(const std::string& below, const std::vector<Snapshot>& page, const Show& show, const HasRow& hasRow);
  // A gap above a row that goes stays above `next`, the next row that stays, if there is one.
  void OnRowRemoved(const std::string& key, const std::optional<std::string>& next);

 private:
  struct Gap {
    std::string below;
    PageEnd end;
    bool isTop = false;
  };
  std::vector<Gap> gaps;
  bool hasReachedStart = false;
  bool isReading = false;
};

// Beside a label: how long ago a message was sent. Field: sendTimeKey (with {0} for the time).
class SentTimeLabel : public Component {
 public:
  static void Describe(Fields<SentTimeLabel>& f) { f.Add(FIELD(sendTimeKey), LocalizationKeyAttribute{}); }

  void SetSentAt(const DateTime& time);
  void UpdateTime();

 private:
  std::string sendTimeKey = "chatSentAgo";
  DateTime sentAt;
};

// Beside a chat's scroll view: keeps the `SentTimeLabel`s below it current, scrolls to new messages, and tells when the
// player has scrolled up to the oldest, for the page before.
class ChatScroll : public Component {
 public:
  // At the end of this frame, or of the next one in which the list is active.
  void ShowNewest() { scrollPending = true; }
  // For a new list, which starts at its top before it has scrolled to the newest message.
  void Restart() { wasAtTop = true; }
  // Adds rows anywhere in the list; those in view stay where they are.
  void Insert(const std::function<void()>& insert);
  // Whether any of `row` is in view.
  bool Shows(const Object& row);
  // Whether the rows are taller than the view.
  bool CanScroll();
  // Whether the newest row is in view, or there is none.
  bool ShowsNewest();

  // Once the player reaches the top, and again only after leaving it, so that a page that arrives calls for no other.
  Subject<> onReachedTop;

 private:
  // The sent times tick only while the chat shows; one that shows again is brought up to date at once.
  void OnEnable() override;
  void OnDisable() override { ticking.Dispose(); }
  void OnLateUpdate() override;
  void RefreshMessageSendTime();

  bool scrollPending = false;
  bool wasAtTop = true;
  Subscription ticking;
};

}  // namespace zembrel::social
