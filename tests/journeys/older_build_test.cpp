#include "engine/host/launch_options.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "support/journey/journey_test.h"
#include "support/journey/players.h"

namespace zembrel {
namespace {

using drive::Json;

// The older build alone, played through the driver as a player's hand would.
class OlderBuild : public test::JourneyTest {
 protected:
  OlderBuild() { Shared<LaunchOptions>().scene = "older"; }

  Json Board() { return Drive("board"); }
};

TEST_F(OlderBuild, ANewPlayersTutorialTurnsIntoAGameThatARelaunchTakesUpAgain) {
  Start("PanelGame");
  // The three steps: a straight piece into row 3, one into column 2, then a pair that completes the bottom row.
  for (const char* drop : {"drop 1 3 3", "drop 1 2 3", "drop 1 6 0"}) {
    Drive("{}", drop);
    Drive("wait 1.5");
  }
  EXPECT_EQ(Board()["score"], 12);
  EXPECT_FALSE(older::State().firstPlay);
  Drive("autoplay 4");
  Drive("wait 2");  // A combo's bonus follows its badge.
  const Json before = Board();
  EXPECT_GT(before["score"].get<int>(), 12);

  Restart("PanelGame");
  Drive("wait 3");  // The board's intro.
  const Json after = Board();
  EXPECT_EQ(after["rows"], before["rows"]);
  EXPECT_EQ(after["tray"], before["tray"]);
  EXPECT_EQ(after["score"], before["score"]);
  EXPECT_EQ(after["combo"], before["combo"]);
  EXPECT_EQ(after["ready"], true);
}

TEST_F(OlderBuild, AClassicGamePlayedToItsEndLeadsToItsResult) {
  Start("PanelGame");
  for (const char* drop : {"drop 1 3 3", "drop 1 2 3", "drop 1 6 0"}) {
    Drive("{}", drop);
    Drive("wait 1.5");
  }
  Drive("playout badly");
  Until("PanelClassicOver");
  Drive("autoplay 2");  // Continue leads to a new game.
  EXPECT_EQ(Top(), "PanelGame");
}

// Until the Home rule holds, the start screen sends the player on to the board, and the settings opened there offer
// no Home: Close is their way out, and the way home ends on the board. Once the rule holds, Home leads to the start
// screen.
TEST_F(OlderBuild, TheWayHomeEndsOnTheBoardUntilTheHomeRuleHolds) {
  Start("PanelGame");
  for (const char* drop : {"drop 1 3 3", "drop 1 2 3", "drop 1 6 0"}) {
    Drive("{}", drop);
    Drive("wait 1.5");
  }
  Drive("tap PanelGame/Settings");
  Until("GroupSettings");
  EXPECT_FALSE(IsVisible("Window/HomeRow/Home"));
  EXPECT_TRUE(Drive("tree GroupSettings/Window/Close").at(0)["tappable"].get<bool>());
  EXPECT_EQ(Drive("home"), "PanelGame");

  older::State().classicPlayCount = 6;
  Drive("tap PanelGame/Settings");
  Until("GroupSettings");
  EXPECT_TRUE(IsVisible("Window/HomeRow/Home"));
  EXPECT_EQ(Drive("home"), "PanelStart");
  EXPECT_TRUE(IsVisible("PanelStart/Classic"));
}

// The older build in a process of its own, killed in the middle of a game.
TEST(OlderBuildKilled, ARunningGameComesBackWithItsBoardTraysScoreAndCombo) {
  test::Player player({"--scene", "older"}, "");
  player.Drive("until PanelGame");
  for (const char* drop : {"drop 1 3 3", "drop 1 2 3", "drop 1 6 0"}) {
    player.Drive("{}", drop);
    player.Drive("wait 1.5");
  }
  player.Drive("autoplay 5");
  player.Drive("wait 2");  // A combo's bonus follows its badge, and the game is saved twice a second.
  const Json before = player.Drive("board");
  ASSERT_GT(before["score"].get<int>(), 12);
  // The file is written on a thread of its own; the driver's next frame starts only once the disk has caught up.
  player.Drive("wait 0.02");
  player.Kill();

  player.Start();
  player.Drive("until PanelGame");
  player.Drive("wait 3");  // The board's intro.
  const Json after = player.Drive("board");
  EXPECT_EQ(after["rows"], before["rows"]);
  EXPECT_EQ(after["tray"], before["tray"]);
  EXPECT_EQ(after["score"], before["score"]);
  EXPECT_EQ(after["combo"], before["combo"]);
  EXPECT_EQ(after["ready"], true);
}

}  // namespace
}  // namespace zembrel
