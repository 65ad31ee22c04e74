/*
 * Edits the stored set of message ids in place and publishes its size through `count`, which the
 * badge follows, while writing the set out waits for a pause or a quit.
 */
#include "social/ui/chat/unread_messages.h"

#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "social/backend/player_prefs_data.h"
#include "social/ui/core/display_text.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(UnreadBadge);

UnreadMessages::UnreadMessages() {
  saves.Add(World::Current().OnQuit().Subscribe([] { StoredUnreadMessages().Save(); }));
  saves.Add(World::Current().OnPause().Subscribe([](bool paused) {
    // The event also comes with false, on resuming, when there is nothing to write.
    if (paused) StoredUnreadMessages().Save();
  }));
}

void UnreadMessages::Add(const std::string& messageId) {
  MessageKeys& ids = StoredUnreadMessages().Get();
  ids.insert(messageId);
  count.Set(static_cast<int>(ids.size()));
}

void UnreadMessages::Remove(const std::string& messageId) {
  MessageKeys& ids = StoredUnreadMessages().Get();
  // An id that was not in the set leaves `count` alone, so its subscribers are not told of a
  // change.
  if (ids.erase(messageId) > 0) count.Set(static_cast<int>(ids.size()));
}

void UnreadMessages::Clear() {
  StoredUnreadMessages().Get().clear();
  count.Set(0);
}

void UnreadBadge::Describe(Fields<UnreadBadge>& f) { f.Add(FIELD(unreadMsgCntText)); }

void UnreadBadge::OnCreate() {
  Shared<UnreadMessages>().Count().Subscribe(this, [this](int count) { ShowBadgeCount(unreadMsgCntText, count); });
}

}  // namespace zembrel::social
