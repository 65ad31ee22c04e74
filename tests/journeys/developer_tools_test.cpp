#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "realtime/service/service.h"
#include "services/text/arabic_reverser.h"
#include "shell/save/game_config_dao.h"
#include "social/ui/leaderboards/recycled/op_leaderboard_view.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

using realtime::Value;
using testing::HasSubstr;

realtime::Service& Service() { return *platform::RealtimeClient().EmbeddedService(); }

class DeveloperPanel : public test::JourneyTest {
 protected:
  void SetUp() override {
    Shared<LaunchOptions>().dev = true;
    StartAtHome();
    Tap("GameTestPanel/Dev");
  }

  void Run(const std::string& action, const std::string& typed = "") {
    Tap("Panel/Input");
    PressKey("ctrl+a");
    PressKey("backspace");
    Type(typed);
    Tap("Actions/" + action);
    Drive("sync");
    Wait(0.5);
  }

  void AddRival(const std::string& id, int score) {
    const Value record = Value::Of({{"name", id}, {"region", "de_by_munich"}, {"bestScore", score}, {"level", score}});
    Service().Commit({{"users/" + id, record}, {"usersLeaderboard/" + id, record}});
  }
};

TEST_F(DeveloperPanel, ItsDatabaseActionsChangeOtherPlayersAndReportOnClans) {
  AddRival("best", 900);
  AddRival("second", 800);
  Service().Commit({{"clans/a/name", "Night Owls"}, {"clans/b/name", "zzz"}, {"fallbackPool/old", true}});

  Run("SetPlayerScore");
  EXPECT_EQ(Service().Get("users/best/bestScore"), 20);

  Run("SaveFallbackPoolFile");
  EXPECT_TRUE(Service().Get("fallbackPool").IsNull());
  EXPECT_THAT(*Shared<DataFolder>().Read("Resources/fallbackPool.json"), HasSubstr(R"("second","best"])"));

  Run("SetBestScore", "second");
  for (const std::string table : {"users", "usersLeaderboard", "localUsersLeaderboard/de_by_munich"}) {
    EXPECT_EQ(Service().Get(table + "/second/bestScore"), 10) << table;
  }

  Run("TestClan", "night owl");
  const auto reports = TakeLog(LogLevel::Error);
  EXPECT_THAT(reports.back(), testing::AllOf(HasSubstr("\nNight Owls : "), testing::Not(HasSubstr("zzz"))));
}

// The panel's other actions: the win streak up and down, the right-to-left samples, the test account's best score
// with its record in the log, and the player's data deleted with a sign-out.
TEST_F(DeveloperPanel, ItsOtherActionsChangeTheStreakShowTheSamplesAndWriteAndDeleteData) {
  auto& streak = Provided<shell::GameConfigDao>().winningStreak;
  const int before = streak.Get();
  Run("AddWinningStreak");
  Run("AddWinningStreak");
  Run("SubWinningStreak");
  EXPECT_EQ(streak.Get(), before + 1);

  Run("RTLTest");
  const std::string sample = "ترجمة العربية إلى الصينية";
  const std::string reversed = Shared<services::OrvikArabicReverser>().Reverse(sample);
  EXPECT_NE(reversed, sample);
  EXPECT_EQ(TextOf("TestUI/1"), sample);
  EXPECT_EQ(TextOf("TestUI/2"), reversed);
  EXPECT_EQ(TextOf("TestUI/3"), reversed) << "three reversals are one";

  const std::string tester = "DevTestAccount00000000000001";
  Service().Commit({{"users/" + tester + "/name", "Tester"}});
  TakeLog(LogLevel::Error);
  Run("TestUser");
  EXPECT_EQ(Service().Get("usersLeaderboard/" + tester + "/bestScore"), 29329);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(R"(name : "Tester")"));

  const std::string me = Uid();
  ASSERT_FALSE(Service().Get("users/" + me).IsNull());
  Run("DeleteUserData");
  EXPECT_TRUE(Service().Get("users/" + me).IsNull());
  EXPECT_FALSE(platform::CurrentUser());
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains("delete complete....."));
}

// Two of its buttons open the game's panels out of their flow: the win streak's information, which the back key
// closes, and the rating.
TEST_F(DeveloperPanel, ItsButtonsOpenTheStreaksInformationAndTheRating) {
  Run("PushInfoPanel");
  Until("WinningStreakInfoPanel");
  // The back key leaves the streak's information as its OK does, once its rows have popped in.
  Drive("wait 1");
  Drive("key escape");
  RunUntil([&] { return Top() != "WinningStreakInfoPanel"; });
  Tap("GameTestPanel/Dev");
  Run("OpenRateUsPanel");
  Until("RateUsPanel");
}

TEST_F(DeveloperPanel, TheOwnRowClimbsTheDebugBoardByTheTypedPlaces) {
  for (int level = 10; level < 30; ++level) AddRival(fmt::format("rival{}", level), level);
  Service().Set("usersLeaderboard/" + Uid() + "/level", 1);
  // The debug board opens over the page of boards, which stays shown beneath it with boards of its own.
  Tap("GameTestPanel/Dev");
  Tap("MenuBar/0");
  Wait(1);
  Tap("GameTestPanel/Dev");
  Run("OpenDebugLeaderboard");
  Until("RecycledBoardsPanel");
  const auto board = Find("RecycledBoardsPanel")->GetInChildren<social::RecycledOpUserLeaderboardView>();
  RunUntil([&] { return board->HighlightIndex() == 20; });

  Tap("GameTestPanel/Dev");
  Run("AnimationTest", "3");
  RunUntil([&] { return board->HighlightIndex() == 17; });
  Wait(2);

  // With its clans shown, the debug board has no own row on screen, and the page beneath keeps its own.
  const auto beneath = Find("LeaderboardsPage")->GetInChildren<social::RecycledOpUserLeaderboardView>();
  ASSERT_TRUE(beneath && beneath->HighlightIndex());
  const std::optional<int> ownRowBeneath = beneath->HighlightIndex();
  Tap("RecycledBoardsPanel/Kinds/ClansTab");
  Wait(1);
  Tap("GameTestPanel/Dev");
  Run("AnimationTest", "2");
  Wait(3);
  EXPECT_THAT(TextOf("GameTestPanel/Panel/Status"), HasSubstr("No leaderboard with the player's row is open"));
  EXPECT_EQ(beneath->HighlightIndex(), ownRowBeneath);
}

TEST_F(DeveloperPanel, ASampleResultOpenedFromHomeLeadsBackHome) {
  Run("ToPanelAdventureGemOver");
  Tap("AdventureOverPanel/Back");
  Until("HomePanel");
}

// The panel covers every screen, so the driver's way home closes it first, at home as above it.
TEST_F(DeveloperPanel, TheDriversWayHomeClosesIt) {
  EXPECT_EQ(Drive("home"), "HomePanel");
  EXPECT_FALSE(IsVisible("GameTestPanel/Panel"));
  Drive("push LanguagePanel");
  Tap("GameTestPanel/Dev");
  EXPECT_EQ(Drive("home"), "HomePanel");
  EXPECT_FALSE(IsVisible("GameTestPanel/Panel"));
}

class DebugPanel : public test::JourneyTest {
 protected:
  void SetUp() override {
    Shared<LaunchOptions>().scene = "social-demo";
    Shared<LaunchOptions>().dev = true;
    Start("MainPanel");
    Tap("ClanToggle");
    Tap("ClanToggle");
    Until("DebugPanel");
    Wait(0.5);
  }

  void Press(const std::string& action) {
    Tap("Actions/" + action);
    Wait(0.5);
  }
};

TEST_F(DebugPanel, ShowsTheConnectionAndSendsWhatWasDoneOffline) {
  EXPECT_EQ(TextOf("Connection"), "Online");
  Press("LevelUp");
  Press("GoOffline");
  EXPECT_EQ(TextOf("Connection"), "Offline");
  Press("AddCurrency");
  EXPECT_EQ(Service().Get("users/" + Uid() + "/currency"), 500);

  Press("GoOnline");
  Drive("sync");
  EXPECT_EQ(TextOf("Connection"), "Online");
  EXPECT_EQ(Service().Get("users/" + Uid() + "/currency"), 600);
  EXPECT_EQ(Service().Get("users/" + Uid() + "/level"), 1);
}

// The stored level counts from 0, and the panel shows it from 1, as the profile that the avatar opens does. Taps more
// than a quarter of a second apart are no burst.
TEST_F(DebugPanel, TheMainPanelCountsLevelsFromOneAndOpensThePanelOnlyAfterABurst) {
  Tap("DebugPanel/Back");
  Until("MainPanel");
  EXPECT_EQ(TextOf("Level/Label"), "1");
  Tap("ClanToggle");
  Wait(0.3);
  Tap("ClanToggle");
  Wait(1);
  EXPECT_EQ(Top(), "MainPanel");

  Tap("ClanToggle");
  Wait(0.1);
  Tap("ClanToggle");
  Until("DebugPanel");
  Wait(0.5);
  Press("LevelUp");
  Tap("DebugPanel/Back");
  Until("MainPanel");
  EXPECT_EQ(TextOf("Level/Label"), "2");
}

// The back key goes the way of the back arrow: it stays while there is no player, and leaves once there is one.
TEST_F(DebugPanel, TheBackKeyLeavesOnlyWhereItsBackArrowDoes) {
  Press("DeleteData");
  Drive("key escape");
  Wait(1);
  EXPECT_EQ(Top(), "DebugPanel");
  Press("SignInAnonymously");
  Drive("key escape");
  Until("MainPanel");
}

TEST_F(DebugPanel, AfterADeletionTheMainPanelWaitsForTheNextAccountAndShowsIt) {
  const std::string deleted = Uid();
  Press("DeleteData");
  EXPECT_EQ(TextOf("UserId"), "");
  EXPECT_TRUE(Service().Get("users/" + deleted).IsNull());
  Tap("DebugPanel/Back");
  Wait(1);
  EXPECT_EQ(Top(), "DebugPanel");

  Press("SignInAnonymously");
  Press("AddCurrency");
  Tap("DebugPanel/Back");
  Until("MainPanel");
  EXPECT_EQ(TextOf("Currency/Label"), "600");
}

}  // namespace
}  // namespace zembrel
