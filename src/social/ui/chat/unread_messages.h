#pragma once

#include <string>

#include "engine/async/observable.h"
#include "engine/scene/component.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// The clan messages that arrived out of the player's sight, as `Shared<UnreadMessages>()`. They are stored when the
// game is paused and when it quits. A message that loses its row, removed or pushed out by newer texts, is unread no
// more: the player could not read it, and a member who floods the chat grows neither the count nor the stored list
// past the rows that the chat keeps.
class UnreadMessages {
 public:
  UnreadMessages();

  const Property<int>& Count() const { return count; }
  void Add(const std::string& messageId);
  void Remove(const std::string& messageId);
  void Clear();

 private:
  Property<int> count;
  Subscriptions saves;
};

// Keeps a badge below it at the number of unread messages. Field: unreadMsgCntText.
class UnreadBadge : public Component {
 public:
  static void Describe(Fields<UnreadBadge>& f);

 private:
  void OnCreate() override;

  Ref<Text> unreadMsgCntText;
};

}  // namespace zembrel::social
