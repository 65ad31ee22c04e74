#pragma once

#include "support/journey/clan_steps.h"

namespace zembrel::test {

inline void OpenFriends(Player& player) {
  OpenClansPage(player);
  Press(player, "FriendsTab");
}

// The first finds the second by id, and the second confirms. Both end on their list of friends.
inline void Befriend(Player& asker, Player& other) {
  OpenFriends(other);
  OpenFriends(asker);
  Press(asker, "FindFriend");
  Press(asker, "IdField");
  asker.Drive("type {}", Uid(other));
  Press(asker, "Window/Search");
  Press(asker, "Action/Add");
  Press(asker, "Window/Close");

  CatchUp(other);
  Press(other, "Request/Confirm");
  CatchUp(asker);
}

}  // namespace zembrel::test
