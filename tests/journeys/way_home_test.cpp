#include "platform/database.h"
#include "puzzle/play/play_services.h"
#include "realtime/service/service.h"
#include "services/minigames/mini_game_manager.h"
#include "support/journey/journey_test.h"
#include "support/journey/saved_games.h"

namespace zembrel::test {
namespace {

// The driver's `home` finds its way back to the host's start page out of a level in play in each mini-game, through
// its pause and its own home, as the soak and the memory benchmark need after they have wandered into one.
struct Stop {
  std::string game;
  std::vector<std::string> taps;  // From the game's row on page "3", each waited on for a moment.
  std::string panel;              // On top once the taps are done.
};
void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.game; }

class WayHome : public JourneyTest, public testing::WithParamInterface<Stop> {
 protected:
  // Taps the game's row on the games page.
  void OpenTheGame() {
    StartAtHome();
    Await(The<services::MiniGameManager>()->Downloading());
    Drive("tap MenuBar/3");
    Drive("wait 2");
    Drive("tap MiniGames/{}", GetParam().game);
  }

  void PlayALevel() {
    const Stop& stop = GetParam();
    OpenTheGame();
    for (const std::string& tap : stop.taps) {
      Drive("wait 2");
      Drive("tap {}", tap);
    }
    Drive("wait 2");
    ASSERT_EQ(Drive("top"), stop.panel);
  }
};

TEST_P(WayHome, LeadsBackToTheStartPage) {
  PlayALevel();
  EXPECT_EQ(Drive("home"), "HomePanel");
  EXPECT_TRUE(IsVisible("Classic"));
}

// The device that lost the account goes offline at once, and the visit ends so that the player sees why.
TEST_P(WayHome, AnotherDeviceTakingTheAccountEndsTheVisitWithItsQuestion) {
  PlayALevel();
  platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/lastConnectedDevice", "tablet");
  Drive("until OkCancelPanel");
  EXPECT_FALSE(platform::RealtimeClient().IsConnected());
  Drive("wait 2");
  EXPECT_TRUE(The<services::MiniGameManager>()->mainCanvas->IsActiveInHierarchy());
  Drive("tap OK");
  Drive("wait 2");
  EXPECT_TRUE(platform::RealtimeClient().IsConnected());
  EXPECT_NE(Drive("db users/{}/lastConnectedDevice", Uid()), "tablet");
  EXPECT_EQ(Drive("home"), "HomePanel");
}

// A takeover while the game is still loading ends the visit as soon as the game has opened.
TEST_P(WayHome, AnotherDeviceTakingTheAccountWhileTheGameLoadsEndsTheVisitOnceItOpens) {
  OpenTheGame();
  const bool loading = The<services::MiniGameManager>()->miniGameLoadingCanvas->IsActiveInHierarchy();
  platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/lastConnectedDevice", "tablet");
  Drive("wait 4");
  // Pavlune opens within the tap, so its row takes the account just after the game has opened.
  EXPECT_TRUE(loading || GetParam().game == "pavlune");
  EXPECT_FALSE(platform::RealtimeClient().IsConnected());
  EXPECT_TRUE(The<services::MiniGameManager>()->mainCanvas->IsActiveInHierarchy());
  EXPECT_EQ(Drive("top"), "OkCancelPanel");
  Drive("tap OK");
  Drive("wait 2");
  EXPECT_TRUE(platform::RealtimeClient().IsConnected());
  EXPECT_EQ(Drive("home"), "HomePanel");
}

// Below the Home rule (six classic games, or a best of 2000) a classic game's settings offer no Home, and only the
// game's end leads there: the way home ends on its board, and leads to the start page once the rule holds.
using WayHomeBelowTheRule = JourneyTest;

TEST_F(WayHomeBelowTheRule, EndsOnTheClassicBoardUntilTheRuleHolds) {
  Shared<DataFolder>().Write(kSaveFile, R"({"firstPlay": false, "classicPlayCount": 2, "classicBestScore": 300})");
  Start("GameplayPanel");  // Below the rule, a start opens a classic game.
  Drive("autoplay 1");
  Drive("tap GameplayPanel/Settings");
  Until("SettingPanel");
  EXPECT_EQ(Drive("home"), "GameplayPanel");

  puzzle::Dao().classicPlayCount = 6;
  EXPECT_EQ(Drive("home"), "HomePanel");
  EXPECT_TRUE(IsVisible("Classic"));
}

// A board row's menu has no button to close it, only a tap beside it, which the interface takes in its middle alone:
// on a wide window the way home taps the interface's corner, not the backdrop's band beside it.
using WayHomeOutOfARowsMenu = JourneyTest;

TEST_F(WayHomeOutOfARowsMenu, ClosesItAtEveryShapeOfTheWindow) {
  Shared<LaunchOptions>().demo = true;
  StartAtHome();
  for (const auto* shape : {"1920 1080", "1080 2340", "1080 1920"}) {
    SCOPED_TRACE(shape);
    Drive("window {}", shape);
    Drive("tap MenuBar/0");
    Drive("wait 2");
    Drive("tap ScorePlayerRow[0]");
    Drive("wait 1");
    ASSERT_EQ(Drive("top"), "ViewProfilePanel");
    EXPECT_EQ(Drive("home"), "HomePanel");
  }
}

INSTANTIATE_TEST_SUITE_P(MiniGames, WayHome,
                         // Droviq's level plays under its home panel; the way out pauses and quits it first.
                         testing::Values(Stop{"droviq", {"Play", "BoosterSelectPanel/Window/Play"}, "Droviq_HomePanel"},
                                         Stop{"pavlune",
                                              {"HomePanel_Pavlune/Play", "BoosterSelectPanel_Pavlune/Window/Play"},
                                              "GamePanel_Pavlune"},
                                         Stop{"spindrel", {"Level"}, "Spindrel_UIPanel"}),
                         [](const testing::TestParamInfo<Stop>& info) { return info.param.game; });

}  // namespace
}  // namespace zembrel::test
