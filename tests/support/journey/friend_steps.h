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
  asker.Drive("type {}", other.Drive("uid").get<std::string>());
  Press(asker, "Window/Search");
  Press(asker, "Action/Add");
  Press(asker, "Window/Close");

  other.Drive("sync");
  other.Drive("wait 0.5");
  Press(other, "Request/Confirm");
  asker.Drive("sync");
  asker.Drive("wait 0.5");
}

}  // namespace zembrel::test
