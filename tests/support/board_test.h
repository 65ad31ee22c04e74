#pragma once

#include "support/social_test.h"

namespace zembrel::test {

// A signed-in player among records that the operator writes.
class BoardTest : public SocialTest {
 public:
  using Value = realtime::Value;

  void SetUp() override { SignIn(); }

  // The name is the id with a prefix.
  void SeedPlayer(const std::string& id, Value clanId = nullptr) {
    Seed("users/" + id,
         Value::Of({{"name", "Player " + id}, {"level", 7}, {"avatar", "avatar_3"}, {"clanId", clanId}}));
  }
  void SeedClan(const std::string& id, const std::string& name, int members = 3) {
    Seed("clans/" + id,
         Value::Of({{"name", name}, {"icon", "emblem_2"}, {"nom", members}, {"region", "fr_idf_paris"}}));
  }
};

template <class T>
std::vector<std::string> IdsOf(const std::vector<T>& entries) {
  std::vector<std::string> ids;
  for (const T& entry : entries) {
    if constexpr (requires { entry->Id(); }) {
      ids.push_back(entry->Id());
    } else {
      ids.push_back(entry.Id());
    }
  }
  return ids;
}

}  // namespace zembrel::test
