#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Shows what a player typed, character for character, starting from the side that its script starts from.
void ShowTypedText(Text& label, const std::string& text);

// The texts that have rows. A row costs some 70 KB, so only the newest keep theirs, far fewer than the database keeps.
// Requests and gifts do not count: they wait for an answer.
class RecentTexts {
 public:
  static constexpr size_t kMost = 200;

  // The message whose row must go to make room, if any.
  std::optional<std::string> Add(std::string messageId);
  // For a text older than all the others; false, and nothing added, when there is no room.
  bool AddOldest(std::string messageId);
  void Clear() { ids.clear(); }

 private:
  std::deque<std::string> ids;
};

// A chat is read by pages of its newest messages by the service's time, never whole. The service keeps an index of
// the times; messages without one, which only the operator writes, come first.
inline constexpr int kChatPage = 50;
DbQuery NewestPage(const DbRef& chat);
// The page before the messages of this time, newest first, starting with those of that time.
Task<std::vector<Snapshot>> ReadPageBeforeAsync(DbRef chat, Value oldestTime);
// The earliest of these times, as the messages store it. None is the start of the chat.
Value OldestTime(const std::vector<DateTime>& times);

// A live window on a chat, such as its newest page. It tells a message that was removed from one that only slid out
// because newer ones came in, which keeps its row.
class ChatWindow {
 public:
  struct Difference {
    std::vector<Snapshot> added;
    std::vector<std::string> removed;
  };

  explicit ChatWindow(realtime::Query query) : query(std::move(query)) {}

  // With each value of the window.
  Difference Follow(const Snapshot& window);

 private:
  realtime::Query query;
  std::map<std::string, Value> rows;
};

// Beside a label: how long ago a message was sent. Field: sendTimeKey (with {0} for the time).
class SentTimeLabel : public Component {
 public:
  static void Describe(Fields<SentTimeLabel>& f) { f.Add(FIELD(sendTimeKey)); }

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
  // Adds rows above those in view, which stay where they are.
  void InsertAbove(const std::function<void()>& insert);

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
