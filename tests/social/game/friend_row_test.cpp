/*
 * Opens the friends page on seeded players and checks the order, rank and level of its rows.
 * Player records and friendship entries are written straight to the service, the page is opened as
 * a panel, and the rows are read back from the top. The last part adds a friend while the page is
 * open, to see the list take in a newcomer.
 */
#include "engine/canvas/text.h"
#include "social/ui/friends/friend_lists.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using Map = realtime::Value::Map;
using Shown = std::vector<std::vector<std::string>>;

// The game's friends page. Every player has the same social level here; the rows show the adventure levels instead.
class FriendRows : public test::SocialTest {
 protected:
  void SetUp() override { SignIn(); }

  void AddPlayer(const std::string& name, int adventureLevel) {
    // Being equal for all, this level cannot produce the expected order, so a list that ranked by
    // it would fail.
    constexpr int kSocialLevel = 10;
    service->Set("users/" + name, Map{{"name", name}, {"level", kSocialLevel}, {"adventureLevel", adventureLevel}});
  }
  void AddFriend(const std::string& name, int adventureLevel) {
    AddPlayer(name, adventureLevel);
    const Map entry{{"chatKey", "chat" + name}, {"isStillFriend", true}, {"isRequest", false}};
    service->Set(fmt::format("friends/friendsList/{}/{}", me.id, name), entry);
    // A friendship is stored once under each of the two players, while a request is written only
    // under the player who receives it.
    service->Set(fmt::format("friends/friendsList/{}/{}", name, me.id), entry);
  }
  void AddRequest(const std::string& name, int adventureLevel) {
    AddPlayer(name, adventureLevel);
    service->Set(fmt::format("friends/friendsList/{}/{}", me.id, name), Map{{"isRequest", true}});
  }

  void Open() {
    Shared<Templates>().AddText("FriendsPagePanel", R"(<Screen><UIPanel/><FriendsView name="Page"/></Screen>)");
    Await(stack->PushAsync("FriendsPagePanel"));
    Wait(1);
  }

  // Rank, name and level of each row shown, from the top.
  Shown Rows(const std::string& list) {
    Shown rows;
    for (const auto& row : FriendRowsOf(*Find(list))) {
      const auto text = [&](const char* path) { return row->GetObject().Find(path)->Get<Text>()->GetText(); };
      rows.push_back({text("Rank"), row->Data().Name(), text("Level/Label")});
    }
    return rows;
  }
};

TEST_F(FriendRows, FriendsAndRequestsRankByTheLevelTheirRowsShow) {
  // Added neither by level nor in reverse, so the order of arrival cannot pass for a ranking.
  AddFriend("bruno", 46);
  AddFriend("chloe", 11);
  AddFriend("hiro", 70);
  AddRequest("mina", 3);
  AddRequest("oskar", 20);
  Open();
  // The label shows one more than the stored adventure level: 70 is shown as 71.
  EXPECT_EQ(Rows("Mine/List/Content"), (Shown{{"1", "hiro", "71"}, {"2", "bruno", "47"}, {"3", "chloe", "12"}}));
  std::vector<std::string> requests;
  for (const auto& row : FriendRowsOf(*Find("Requests"))) requests.push_back(row->Data().Name());
  EXPECT_EQ(requests, (std::vector<std::string>{"oskar", "mina"}));

  // A friend who arrives later takes the place of the level shown.
  AddFriend("ugo", 30);
  me.Client().Sync();
  Wait(1);
  // Stored as 30, ugo fits between 46 and 11, takes rank 3 and moves chloe to 4.
  EXPECT_EQ(Rows("Mine/List/Content"),
            (Shown{{"1", "hiro", "71"}, {"2", "bruno", "47"}, {"3", "ugo", "31"}, {"4", "chloe", "12"}}));
}

}  // namespace
}  // namespace zembrel::social
