#include "social/ui/core/open_clan.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

// Other players write their own records, so no screen may trust a field to have its type or a sensible size.
class OddRecords : public test::BoardTest, public testing::WithParamInterface<int> {
 protected:
  static Value Odd() {
    const Value values[] = {std::numeric_limits<int>::max(), std::numeric_limits<std::int64_t>::min(), 1e300,
                            "<b>{0}/.#$[", Value::Of({{"a", true}})};
    return values[GetParam()];
  }

  void SeedOdd(const std::string& node, std::initializer_list<const char*> fields) {
    for (const char* field : fields) service->Set(node + "/" + field, Odd());
    me.Client().Sync();
    Settle();
  }

  void TearDown() override { TakeLog(LogLevel::Error); }
};

TEST_P(OddRecords, EveryScreenThatShowsAPeerStillOpens) {
  const std::string clan = FoundClan().Id();
  Seed("friends/friendsList/" + me.id + "/odd", Value::Of({{"chatKey", "chat"}, {"isStillFriend", true}}));
  Seed("friends/friendsChat/chat/a",
       Value::Of({{"friendMessageType", "CardRequest"}, {"sendId", "odd"}, {"receiveId", me.id}}));
  SeedOdd("friends/friendsChat/chat/a", {"content", "createdAt"});
  SeedOdd("friends/friendsList/" + me.id + "/odd", {"newMessageCount", "timestamp"});
  for (const std::string& node : {std::string("users/odd"), std::string("userStats/odd"), "members/" + clan + "/odd"}) {
    SeedOdd(node, {"name", "level", "avatar", "frame", "createdAt", "timestamp", "clanId", "bestScore",
                   "adventureLevel", "helps", "weeklyHelps"});
  }
  SeedOdd("clans/" + clan, {"name", "icon", "desc", "nom", "requiredLevel", "region"});
  SeedOdd("messages/" + clan + "/text", {"content", "name", "userId", "createdAt"});
  SeedOdd("messages/" + clan + "/request", {"lives", "helpers", "name", "userId"});

  Await(stack->PushAsync("PlainChatPanel"));
  Wait(0.5);
  // A request with more helps than it needs has had them all, and has no row; nor has a text that is a record.
  const bool isAnswered = Odd() == Value(std::numeric_limits<int>::max());
  EXPECT_EQ(Find("Messages/Content")->ChildCount(), isAnswered || Odd().IsMap() ? 1 : 2);
  Await(ToClanInfoPanelAsync(stack, clan));
  RunUntil([&] { return !IsVisible("TouchMask"); });
  EXPECT_EQ(Find("Members/Content")->ChildCount(), 2);

  Await(stack->PushAsync("BaseFriendsPanel"));
  Tap("BaseFriendRow/Chat");
  Tap("FriendsChatView/Profile");
  RunUntil([&] { return IsVisible("ProfilePanel"); });
}

INSTANTIATE_TEST_SUITE_P(Values, OddRecords, testing::Range(0, 5));

}  // namespace
}  // namespace zembrel::social
