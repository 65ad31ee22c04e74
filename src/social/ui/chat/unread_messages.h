#pragma once

#include <string>

#include "engine/async/observable.h"
#include "engine/scene/component.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// The clan messages that arrived out of the player's sight, as `Shared<UnreadMessages>()`. They are stored when the
// game is paused and when it quits.
class UnreadMessages {
 public:
  UnreadMessages();

  const Property<int>& Count() const { return count; }
  void Add(const std::string& messageId);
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
