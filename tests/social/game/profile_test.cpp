#include "social/ui/core/call_wrappers.h"
#include "social/ui/demo/demo_shell.h"
#include "social/ui/profile/open_profile.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using services::Tr;

class OthersProfile : public test::BoardTest {
 protected:
  Task<bool> Open(const std::string& id, int level = 1) {
    const UserRecord player(id, FieldMap({{"name", id}, {"level", level}}));
    return TryWithPrompt(ToOthersProfilePanelAsync(stack, player, "emblem_2", "Owls"));
  }
};

TEST_F(OthersProfile, AnAnswerThatComesAfterTheErrorToastOpensNothing) {
  SeedPlayer("ann");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  EXPECT_FALSE(Await(Open("ann")));
  EXPECT_EQ(Toast(), Tr("accountError"));
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(2);
  EXPECT_EQ(stack->Count(), 0);
  TakeLog(LogLevel::Error);
}

TEST_F(OthersProfile, TheClanButtonSaysThatTheClanHasGone) {
  SeedPlayer("ann", "owls");
  ASSERT_TRUE(Await(Open("ann")));
  Tap("Window/Clan");
  EXPECT_EQ(Toast(), Tr("boardClanGone"));
}

// The row that opens a profile may know the player's clan from before a change of clan.
TEST_F(OthersProfile, TheClanShownIsTheOneThatThePlayerIsInNow) {
  const struct {
    Value clanId;
    std::string shown;
  } cases[] = {
      {"hawks", "Hawks"},
      {nullptr, Tr("profileNoClan")},
      {"gone", "Owls"},
  };
  SeedClan("hawks", "Hawks");
  for (const auto& [clanId, shown] : cases) {
    SeedPlayer("ann", clanId);
    ASSERT_TRUE(Await(Open("ann")));
    EXPECT_EQ(TextOf("ClanName"), shown) << clanId.AsString();
    Await(stack->Pop());
  }
}

TEST_F(OthersProfile, TheGreatestLevelThatAPeerCanStoreDoesNotOverflow) {
  SeedPlayer("ann");
  stack->SetFactory(stack->GetObject().Add<DemoPanelFactory>());
  ASSERT_TRUE(Await(Open("ann", std::numeric_limits<int>::max())));
  EXPECT_EQ(TextOf("Window/Level"), Tr("profileLevel", "2147483648"));
}

}  // namespace
}  // namespace zembrel::social
