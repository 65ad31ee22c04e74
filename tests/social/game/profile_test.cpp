#include "engine/core/shared.h"
#include "social/backend/user_stats_db.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/demo/demo_shell.h"
#include "social/ui/profile/open_profile.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using services::Tr;

// The signed-in player's statistics, as they are read when the test answers.
class HeldStats final : public IUserStatsProvider {
 public:
  Task<FieldMap> GetStatsAsync() override {
    const Task<> answer = Answered().GetTask();
    const FieldMap stats = co_await UserStatsDB::GetDicAsync();
    co_await answer;
    co_return stats;
  }
  static CompletionSource<>& Answered() { return Shared<CompletionSource<>>(); }
};

ZEMBREL_CLASS(IUserStatsProvider, HeldStats);

class OwnProfile : public test::BoardTest {};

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

TEST_F(OthersProfile, TheClanButtonOfAPlayerWithoutAClanOpensNothing) {
  SeedPlayer("ann", nullptr);
  ASSERT_TRUE(Await(Open("ann")));
  Tap("Window/Clan");
  EXPECT_EQ(Toast(), "");
  Wait(2);
  EXPECT_EQ(stack->Count(), 1);
  EXPECT_EQ(TextOf("ClanName"), Tr("profileNoClan"));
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

// A peer may store any number as his statistics: the profile shows each as the game reads his record, a fraction at
// its nearest whole number and one past the statistic's range as 0, where it showed the stored number as it stands.
TEST_F(OthersProfile, StoredStatisticsShowAsTheGameReadsThem) {
  const struct {
    const char* field;
    Value stored;
    const char* shown;
  } cases[] = {{"bestScore", 1e19, "0"}, {"totalScore", 5e12, "5000000000000"}, {"gem", 12.6, "13"},
               {"level", 2.0, "2"},      {"firstTryWins", -3e9, "0"},           {"highestCombo", 7, "7"},
               {"loginDays", 12.5, "12"}};
  SeedPlayer("ann");
  Value::Map stats;
  for (const auto& [field, stored, shown] : cases) stats.emplace(field, stored);
  Seed("userStats/ann", Value(std::move(stats)));
  ASSERT_TRUE(Await(Open("ann")));
  for (const auto& [field, stored, shown] : cases) {
    EXPECT_EQ(TextOf(std::string(field) + "/Value"), shown) << field << " " << stored.ToJson();
  }
  EXPECT_EQ(TextOf("Window/Level"), Tr("profileLevelsWon", "2"));
  TakeLog(LogLevel::Error);
}

// The button opens the profile of the player who tapped it: one whose statistics come once another player has signed
// in opens nothing, where it showed that player with the statistics of the one before.
TEST_F(OwnProfile, TheOwnProfileOpensOnlyForThePlayerWhoAskedForIt) {
  for (const bool switched : {false, true}) {
    SCOPED_TRACE(switched ? "another player signed in meanwhile" : "the same player");
    Seed("userStats/" + me.id + "/level", 12);
    const Ref<Object> button = Build(R"(<Image name="Me" size="200 200"><Button/>
             <SelfProfileEntrance avatarImg="Me" frameImg="Me" userStatsProvider="HeldStats"/></Image>)",
                                     stack->GetObject());
    Frames(2);
    HeldStats::Answered() = CompletionSource<>();
    Tap("Me");
    Settle();
    if (switched) SwitchAccount();
    HeldStats::Answered().SetResult({});
    Wait(1);
    EXPECT_EQ(stack->Count(), switched ? 0 : 1);
    if (!switched) {
      EXPECT_EQ(TextOf("Window/Level"), Tr("profileLevelsWon", "12"));
      Await(stack->Pop());
    }
    button->Destroy();
  }
}

}  // namespace
}  // namespace zembrel::social
