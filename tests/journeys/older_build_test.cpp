#include <fstream>

#include "boot/panel_loading.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/saved_state.h"
#include "platform/ads/house_ads.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/roads/boot_startup.h"
#include "support/journey/journey_test.h"
#include "support/journey/older_saves.h"
#include "support/journey/players.h"

namespace zembrel {
namespace {

using drive::Json;

// The older build alone, played through the driver as a player's hand would.
class OlderBuild : public test::JourneyTest {
 protected:
  OlderBuild() { Shared<LaunchOptions>().scene = "older"; }

  Json Board() { return Drive("board"); }

  // A new player's start, and the tutorial's three steps: a straight piece into row 3, one into column 2, then a pair
  // that completes the bottom row.
  void PlayTheTutorial() {
    Start("PanelGame");
    for (const char* drop : {"drop 1 3 3", "drop 1 2 3", "drop 1 6 0"}) {
      Drive("{}", drop);
      Drive("wait 1.5");
    }
  }
};

TEST_F(OlderBuild, ANewPlayersTutorialTurnsIntoAGameThatARelaunchTakesUpAgain) {
  PlayTheTutorial();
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
  PlayTheTutorial();
  Drive("playout badly");
  Until("PanelClassicOver");
  Drive("autoplay 2");  // Continue leads to a new game.
  EXPECT_EQ(Top(), "PanelGame");
}

// Until the Home rule holds, the start screen sends the player on to the board, and the settings opened there offer
// no Home: Close is their way out, and the way home ends on the board. Once the rule holds, Home leads to the start
// screen.
TEST_F(OlderBuild, TheWayHomeEndsOnTheBoardUntilTheHomeRuleHolds) {
  PlayTheTutorial();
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

// The back key closes the settings window and the rating's pop-up, as their Close and cross do, and leaves the board
// and the result, whose ways out are choices, as they are.
TEST_F(OlderBuild, TheBackKeyClosesTheSettingsAndTheRatingButNotTheBoardOrItsResult) {
  PlayTheTutorial();
  Drive("tap PanelGame/Settings");
  Until("GroupSettings");
  Drive("key escape");
  Drive("wait 0.5");
  EXPECT_EQ(Top(), "PanelGame");
  EXPECT_FALSE(IsVisible("GroupSettings/Window"));
  Drive("key escape");
  Drive("wait 0.5");
  EXPECT_EQ(Top(), "PanelGame");
  EXPECT_EQ(Board()["ready"], true);

  test::OpenAnOlderResultThatAsksForARating();
  RunUntil([&] { return Top() == "GroupRateUs"; });
  Drive("wait 0.5");
  Drive("key escape");
  RunUntil([&] { return Top() == "PanelClassicOver" && !IsVisible("GroupRateUs/Window"); });
  Drive("key escape");
  Drive("wait 0.5");
  EXPECT_EQ(Top(), "PanelClassicOver");
  EXPECT_TRUE(IsVisible("GameOver/Continue"));
}

// The rating is asked at most once a day. That it was asked reaches the disk as the window opens, so that a game killed
// or swept away while the window is up does not ask again at the next good result.
TEST_F(OlderBuild, TheRatingWindowIsOnTheDiskAsItOpens) {
  PlayTheTutorial();
  test::OpenAnOlderResultThatAsksForARating();
  RunUntil([&] { return Top() == "GroupRateUs"; });
  Shared<DataFolder>().WaitUntilIdle();
  const std::int64_t asked = older::State().timestampLastAppearRateUs;
  ASSERT_GT(asked, 0);
  const Json onDisk = Json::parse(older::SaveAndLoad::Its().Load().value());
  EXPECT_EQ(onDisk["timestampAppearRateUs"].get<std::int64_t>(), asked);
}

// On the older build's own stack the back key leaves the calendar by its back arrow for the start screen.
TEST_F(OlderBuild, TheBackKeyLeavesTheCalendarByItsBackArrow) {
  PlayTheTutorial();
  older::State().classicPlayCount = 6;
  ASSERT_EQ(Drive("home"), "PanelStart");
  Drive("tap PanelStart/Adventure");
  Until("PanelCalendar");
  Drive("wait 1");
  Drive("key escape");
  RunUntil([&] { return Top() == "PanelStart"; });
}

// The older build under the boot road, on the embedded service, whose operator has set every remote switch away from
// what the service is seeded with.
class OlderBuildServed : public test::JourneyTest {
 protected:
  OlderBuildServed() {
    Shared<LaunchOptions>().scene = "boot";
    for (const auto& bundle : std::filesystem::directory_iterator(AssetFolder() / "bundles")) {
      std::filesystem::create_directory_symlink(bundle.path(), content.Path() / bundle.path().filename());
    }
    ServeContent();
  }
  void ServeContent() {
    auto options = platform::Connection::DefaultOptions();
    options.contentDir = content.Path();
    Provide(std::make_shared<platform::Connection>(options));
  }
  void Launch() {
    Start();
    RunUntil([] { return Shared<roads::BootStartup>().selfInited && !boot::PanelLoading::Showing(); });
    Drive("sync");
  }
  // A relaunch as after the game was killed, with the older build's file as `saved` holds it.
  void Relaunch(const std::string& saved) {
    RestartWorld([&] { std::ofstream(DataPath() / older::kSaveFile, std::ios::binary | std::ios::trunc) << saved; });
    ServeContent();
  }

  os::TempFolder content;
};

TEST_F(OlderBuildServed, EachOfTheNineRemoteSwitchesTakesEffect) {
  Launch();
  const std::map<std::string, int> served = {{"InterDisplayInterval", 2},
                                             {"NativeADSwitch", 0},
                                             {"ClassicDifficultyConfig", 1},
                                             {"FirstGameWithEmptyBoard", 1},
                                             {"RandomUsePutable", 0},
                                             {"EnterGameAnimation", 0},
                                             {"CustomizeVFX", 0},
                                             {"PixelArtBoard", 0},
                                             {"ShowBgInter", 1}};
  realtime::Update update;
  for (const auto& [key, value] : served) update["remoteConfig/" + key] = value;
  update["users/" + Uid() + "/focusADCoin"] = 250;
  platform::RealtimeClient().EmbeddedService()->Commit(update);
  // A player of six games whose classic game of 3200 points is dead on the board: past the Home rule, and worth a
  // rating.
  const std::string saved = test::OlderSaveOfADeadClassicGame(3200, 1);
  Relaunch(saved);
  Launch();
  int interstitials = 0;
  const Subscription counting = Shared<platform::HouseAds>().revenuePaid.Subscribe([&](const auto& paid) {
    if (paid.format == platform::AdFormat::Interstitial) ++interstitials;
  });

  const older::AttrGameGlobal& switches = older::State();
  EXPECT_EQ(switches.interADInterval, 2);
  EXPECT_EQ(switches.NativeADSwitch, 0);
  EXPECT_EQ(switches.ClassicDifficultyConfig, 1);
  EXPECT_EQ(switches.FirstGameWithEmptyBoard, 1);  // Kept, and read by nothing of the older build's.
  EXPECT_EQ(switches.RandomUsePutable, 0);
  EXPECT_EQ(switches.EnterGameAnimation, 0);
  EXPECT_EQ(switches.CustomizeVFX, 0);
  EXPECT_EQ(switches.PixelArtBoard, 0);
  EXPECT_EQ(switches.ShowBgInter, 1);

  // ShowBgInter: the dead board offers a revive for coins beside the ad revive. CustomizeVFX: no theme picker.
  RunUntil([&] { return Top() == "PanelGame"; });
  RunUntil([&] { return IsVisible("Revive/CoinRevive"); });
  EXPECT_EQ(Find("Revive/OwnedCoin/Amount")->Get<Text>()->GetText(), "250") << "the balance that the revive spends";
  EXPECT_FALSE(IsVisible("PanelGame/VFXSelect"));
  // ClassicDifficultyConfig and RandomUsePutable: the switch's table, and random pieces that need not fit.
  const Ref<older::PanelGame> board = older::PanelGame::Its();
  EXPECT_EQ(board->Tables().classicDifficultyName, "ClassicDifficultyConfig_1");
  EXPECT_NE(board->Tables().ClassicDifficulty(), nullptr);
  EXPECT_FALSE(board->Tables().config.randomPutable);

  // NativeADSwitch at 0: the result's title takes the native ad's room, and a score of 3000 asks for a rating.
  RunUntil([&] { return Top() == "PanelClassicOver"; }, 10);
  EXPECT_EQ(Find("GameOver/Title")->LocalPosition().y, 420 + 300);
  Until("GroupRateUs");
  Tap("Window/Close");
  RunUntil([&] { return IsVisible("GameOver/Continue"); });
  Tap("GameOver/Continue");

  // EnterGameAnimation at 0: a new game opens by filling the board, not with an intro; PixelArtBoard at 0: on a
  // classic start board, whose blocks have colour names, never on a picture's colour codes.
  RunUntil([&] { return Top() == "PanelGame" && board->Data().inFillAnim; });
  for (int x = 0; x < older::kMainLen; ++x) {
    for (int y = 0; y < older::kMainLen; ++y) {
      const auto& type = board->Board()[older::Cell{x, y}].blockType;
      if (type) EXPECT_FALSE(type->size() == 6 && type->find_first_not_of("0123456789abcdef") == std::string::npos);
    }
  }

  // InterDisplayInterval at 2: one request in two reaches the interstitial.
  interstitials = 0;
  for (int request = 0; request < 6; ++request) {
    older::MyAdManager& ads = older::MyAdManager::Its();
    RunUntil([&] { return ads.CanShowInterstitialAd(); });
    EXPECT_TRUE(Await(ads.ShowInterstitialAd(false)));
  }
  EXPECT_EQ(interstitials, 3);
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
