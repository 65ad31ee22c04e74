/*
 * Writes players and friendship entries straight to the service, and reads back by name the rows
 * that the UI then shows.
 */
#pragma once

#include "engine/core/shared.h"
#include "social/ui/friends/friend_lists.h"
#include "support/social_test.h"

namespace zembrel::test {

// A signed-in player among others that the operator has written, whose ids are their names.
class FriendsFixture : public SocialTest {
 protected:
  using Names = std::vector<std::string>;
  using Map = realtime::Value::Map;

  void SetUp() override { SignIn(); }

  void AddUser(const std::string& id, int level = 5) {
    service->Set("users/" + id, Map{{"name", id}, {"level", level}});
  }
  // Writes the owner's side alone, so a test can build a request or a friendship that only one
  // side has ended.
  void SetEntry(const std::string& owner, const std::string& other, realtime::Value entry) {
    service->Set(fmt::format("friends/friendsList/{}/{}", owner, other), std::move(entry));
  }
  // Both sides get the same chatKey: Link("pal", "far") stores "chatpalfar" under each. No user
  // record is written, so an id never passed to AddUser stays without one.
  void Link(const std::string& one, const std::string& other) {
    const Map entry{{"chatKey", "chat" + one + other}, {"isStillFriend", true}, {"isRequest", false}};
    SetEntry(one, other, entry);
    SetEntry(other, one, entry);
  }
  void AddFriend(const std::string& id, int level = 5) {
    AddUser(id, level);
    Link(me.id, id);
  }

  // The players whose rows are shown directly below that object.
  Names Listed(const std::string& path) {
    // Waits first, so a caller can check right after a write; rows present but hidden are left
    // out.
    Wait(0.6);
    Names names;
    for (const auto& row : social::FriendRowsOf(*Find(path))) {
      if (row->GetObject().IsActiveInHierarchy()) names.push_back(row->Data().Name());
    }
    return names;
  }

  void Enter(const std::string& field, const std::string& text) {
    Retype(field, text);
    PressKey("return");
    Wait(0.6);
  }
};

}  // namespace zembrel::test
