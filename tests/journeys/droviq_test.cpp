#include "drive/panels.h"
#include "engine/async/scheduler.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/mesh/lighting.h"
#include "engine/view/camera.h"
#include "headless/screen.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/entry/mini_game_droviq.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"
#include "platform/database.h"
#include "services/localization/localization.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/audio/audio_source_controller.h"
#include "shell/cloud/player_db.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "support/journey/census.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

namespace dq = minigames::droviq;

class DroviqJourney : public ScreensTest {
 public:
  // Home, page 3, and into Droviq once its download is done.
  void EnterDroviq() {
    if (!IsVisible("MiniGames/droviq")) Drive("tap MenuBar/3");
    RunUntil([&] { return The<services::MiniGameManager>()->games.front()->IsGameDownload(); }, 120);
    Drive("wait 1");
    Drive("tap MiniGames/droviq");
    Until("Droviq_HomePanel");
  }
  // From the home screen through the booster choice, until the pile has fallen in and may be picked.
  void PlayLevel() {
    Drive("tap Play");
    Until("BoosterSelectPanel");
    Drive("tap BoosterSelectPanel/Window/Play");
    RunUntil([&] { return State() == "Start" && !Drive("pile")["items"].empty(); }, 20);
    Drive("wait 2.5");
  }
  // The same, with the link cut as the level starts, so that its take of a life waits for the link.
  void PlayLevelOffline() {
    Drive("tap Play");
    Until("BoosterSelectPanel");
    Drive("net down");
    Drive("tap BoosterSelectPanel/Window/Play");
    RunUntil([&] { return State() == "Start" && !Drive("pile")["items"].empty(); }, 20);
    Drive("wait 2.5");
  }
  int Stored(const std::string& path) { return Drive("db {}", path).get<int>(); }
  int Dq(const std::string& key) { return Stored(fmt::format("droviq/users/{}/{}", Uid(), key)); }
  void SetDq(const std::string& key, int value) {
    Await(platform::SetValueAsync(dq::PlayerDB_Droviq::GetReference(key), value));
    Drive("sync");
  }
  int Lives() { return Stored(fmt::format("users/{}/lives", Uid())); }
  dq::Droviq_GamePlayerManager& Field() { return *dq::ServiceIfAny<dq::Droviq_GamePlayerManager>(); }
  dq::GameDataManager_Droviq& Data() { return *dq::ServiceIfAny<dq::GameDataManager_Droviq>(); }
  float TimeLeft() { return Drive("pile")["timeLeft"].get<float>(); }
  std::string State() { return Drive("pile")["state"]; }
  // Quits the running level from the pause, without a streak to confirm, to the failed level's panel.
  void QuitTheLevel() {
    Drive("tap TopBar/Pause");
    Until("PausePanel");
    Drive("tap PausePanel/Window/Quit");
    Until("QuitLevelPopupPanel");
    Drive("tap QuitLevelPopupPanel/Window/Quit");
    Until("LevelFailedPanel");
  }
  // Lets the level's clock run down to its last half second.
  void RunOutOfTime() {
    dq::ServiceIfAny<dq::Timer>()->CurrentLevelTime = Field().CurrentLevel()->duration - 0.5f;
    Until("TimeUpPanel");
  }
  // Names of reachable items on the pile, one a kind, up to `kinds` of them.
  std::vector<std::string> OneOfEachKind(std::size_t kinds) {
    std::vector<std::string> names, ids;
    const Json pile = Drive("pile");
    for (const Json& item : pile["items"]) {
      const std::string id = item["id"];
      if (!item["reachable"] || dq::IsSpecialId(id) || std::ranges::find(ids, id) != ids.end()) continue;
      ids.push_back(id);
      names.push_back(item["name"]);
      if (names.size() == kinds) break;
    }
    return names;
  }
  // Picks one item of a kind that the bar does not hold yet, until the bar is full.
  void FillTheBar() {
    for (int pick = 0; pick < 20 && State() != "OutOfSpace"; ++pick) {
      const Json pile = Drive("pile");
      for (const Json& item : pile["items"]) {
        const std::string id = item["id"];
        if (!item["reachable"] || dq::IsSpecialId(id) || std::ranges::find(pile["bar"], Json(id)) != pile["bar"].end())
          continue;
        Drive("pick {}", item["name"].get<std::string>());
        break;
      }
      Drive("wait 0.6");
    }
  }
  // The volumes of the host's music and effects.
  static std::vector<float> Volumes() {
    std::vector<float> volumes;
    for (const auto& source : World::Current().Root().GetAllInChildren<shell::AudioSourceController>()) {
      volumes.push_back(source->Volume());
    }
    return volumes;
  }
  int BoardCount() {
    int count = 0;
    for (const auto& [id, n] : Field().BoardDic()) count += n;
    return count;
  }
  bool Heard(const std::vector<std::string>& sounds, const std::string& prefix) {
    return std::ranges::any_of(sounds, [&](const std::string& sound) { return sound.starts_with(prefix); });
  }
};

class DroviqWindow : public DroviqJourney, public testing::WithParamInterface<Vec2Int> {};

// The first level's pile lies whole between the goal cards and the bar, on every shape of window.
TEST_P(DroviqWindow, TheFirstPileStandsClearOfTheBarAndTheGoals) {
  constexpr float kHalfItem = 60;  // on the screen, about an item's centre
  constexpr float kClearance = 20;
  Launch();
  Drive("window {} {}", GetParam().x, GetParam().y);
  EnterDroviq();
  PlayLevel();
  Look(fmt::format("droviq-level-1-{}x{}", GetParam().x, GetParam().y));
  const Json bar = Drive("tree RuntimeGamePanel/BottomBG").at(0)["rect"];
  const Json goals = Drive("tree TopBar/Goals/Cards").at(0)["rect"];
  const double barTop = bar[1].get<double>() + bar[3].get<double>();
  const double goalsBottom = goals[1].get<double>();
  const Json items = Drive("pile")["items"];
  ASSERT_EQ(items.size(), 9);
  for (const Json& item : items) {
    const double y = item["at"][1].get<double>();
    EXPECT_GT(y - kHalfItem, barTop + kClearance) << item["name"];
    EXPECT_LT(y + kHalfItem, goalsBottom - kClearance) << item["name"];
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DroviqWindow,
                         testing::Values(Vec2Int(1080, 1920), Vec2Int(1080, 2340), Vec2Int(1440, 1920),
                                         Vec2Int(1920, 1080)),
                         [](const auto& info) { return fmt::format("{}x{}", info.param.x, info.param.y); });

// Behind the floor lies the host's sky, and the frost of a frozen clock lies over all of it, to every edge of each
// window the level is played in; its flakes keep their shape in its corners.
TEST_F(DroviqJourney, TheSkyBehindTheFloorAndTheFrostReachEveryEdgeOfTheWindow) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 12);
  SetDq("freezeTimeInv", 1);
  PlayLevel();
  Drive("tap BottomBar/Row/Freeze");
  Drive("wait 1");
  const Ref<Object> frost = World::Current().Root().FindDeep("Frost");
  ASSERT_TRUE(frost);
  EXPECT_GT(frost->Get<Image>()->GetSprite().Border().left, 0);
  for (const Vec2Int& window : {Vec2Int(2400, 1080), Vec2Int(1080, 2340), Vec2Int(1080, 1920)}) {
    const Json screen = Drive("window {} {}", window.x, window.y);
    Drive("wait 0.2");
    Look(fmt::format("droviq-frost-{}x{}", window.x, window.y));
    for (const char* path : {"DroviqGamePlay/Backdrop/Sky", "GamePlayEffectPanel/Frost"}) {
      const Json found = Drive("tree {}", path);
      ASSERT_FALSE(found.empty()) << path << " in " << screen;
      EXPECT_EQ(found.at(0)["rect"], Json::array({0, 0, screen[0], screen[1]})) << path << " in " << screen;
    }
  }
}

TEST_F(DroviqJourney, FromPageThreeAPlayerWinsTheFirstLevelLeavesAndComesBackToTheHostAsHeLeftIt) {
  StartAtHome();
  const Ambient hostAmbient = Shared<RenderSettings>().GetAmbient();
  const Ref<Camera> hostCamera = Camera::Main();
  ASSERT_TRUE(hostCamera);
  const std::vector<float> hostVolumes = Volumes();
  EnterDroviq();
  EXPECT_FALSE(Shared<Input>().IsMultiTouchEnabled());
  EXPECT_NE(Camera::Main(), hostCamera);
  Drive("tap Play");
  Until("BoosterSelectPanel");
  Drive("tap BoosterSelectPanel/Window/Play");
  Drive("wait 3");
  EXPECT_EQ(Drive("pile")["state"], "Start");
  EXPECT_EQ(Lives(), 4);
  Drive("autopick 12");
  Until("VictoryPanel");
  Drive("wait 1");
  EXPECT_EQ(Lives(), 5);
  EXPECT_EQ(Dq("level"), 1);
  EXPECT_EQ(Stored(fmt::format("userStats/{}/firstTryWins", Uid())), 1);

  Drive("wait 3");
  Drive("tap Continue");
  Until("Droviq_HomePanel");
  // The game's sound off, which the host's own setting outlives.
  Drive("tap TopMenu/Settings");
  Until("Droviq_SettingPanel");
  Drive("tap Droviq_SettingPanel/Window/Sound/Track");
  EXPECT_NE(Volumes(), hostVolumes);
  Drive("tap Droviq_SettingPanel/Window/Close");
  Until("Droviq_HomePanel");
  Drive("tap Exit");
  Until("HomePanel");
  EXPECT_EQ(Volumes(), hostVolumes);
  EXPECT_EQ(Shared<RenderSettings>().GetAmbient(), hostAmbient);
  EXPECT_EQ(Camera::Main(), hostCamera);
  EXPECT_TRUE(Shared<Input>().IsMultiTouchEnabled());
  EXPECT_EQ(dq::Droviq_QuoteHelper::Existing(), nullptr);
  // The games row tells of the level won.
  Drive("wait 1");
  EXPECT_EQ(TextOf("MiniGames/droviq/Info"), "Level : 2");

  EnterDroviq();
  EXPECT_NE(dq::Droviq_QuoteHelper::Existing(), nullptr);
}

// A level stored as a number that no int holds, as a damaged or foreign write leaves it, is played as the first, and
// the win is stored: a raise alone would have kept the damaged number above it, and the win would wait for it forever.
TEST_F(DroviqJourney, ALevelStoredPastAnIntsRangeIsPlayedAsTheFirstAndItsWinIsStored) {
  StartAtHome();
  Await(platform::SetValueAsync(dq::PlayerDB_Droviq::level(), 1e12));
  Drive("sync");
  EnterDroviq();
  PlayLevel();
  EXPECT_EQ(Drive("pile")["items"].size(), 9) << "the first level's pile";
  Drive("autopick 12");
  Until("VictoryPanel");
  Drive("wait 1");
  EXPECT_EQ(Drive("db droviq/users/{}/level", Uid()), 1);
}

// Out of the service's reach, a first visit's play button says on the game's own screen that the progress could not be
// loaded, and starts nothing; with the service back it leads on, and the level then also plays out of reach.
TEST_F(DroviqJourney, OutOfTheServicesReachAFirstVisitsPlaySaysSoAndStartsOnlyOnceTheRecordsAreRead) {
  StartAtHome();
  Drive("tap MenuBar/3");
  RunUntil([&] { return The<services::MiniGameManager>()->games.front()->IsGameDownload(); }, 120);
  Drive("wait 1");
  Drive("net down");
  Drive("tap MiniGames/droviq");
  Until("Droviq_HomePanel");
  Drive("wait 6");
  Drive("tap Play");
  Drive("wait 0.3");
  const Json toast = Drive("tree PromptToast/Box/Label");
  ASSERT_EQ(toast.size(), 1u);
  EXPECT_EQ(toast[0]["text"], "Your progress could not be loaded. Check your connection.");
  Drive("wait 2");
  EXPECT_EQ(Top(), "Droviq_HomePanel");

  Drive("net up");
  PlayLevelOffline();
  EXPECT_EQ(Drive("autopick 40"), 9);
  Until("VictoryPanel");
  Drive("net up");
}

// A link that stays open and answers nothing: Play says so once the client takes the link for lost, and plays once it
// answers again.
TEST_F(DroviqJourney, OnAStalledLinkPlaySaysInFifteenSecondsThatTheProgressCouldNotBeLoadedAndPlaysOnceItAnswers) {
  StartAtHome();
  EnterDroviq();
  Drive("net stall");
  Drive("tap Play");
  Drive("wait 14.5");
  EXPECT_FALSE(IsVisible("PromptToast/Box/Label"));
  Drive("wait 1");
  const Json toast = Drive("tree PromptToast/Box/Label");
  ASSERT_EQ(toast.size(), 1u);
  EXPECT_EQ(toast[0]["text"], "Your progress could not be loaded. Check your connection.");
  EXPECT_EQ(Top(), "Droviq_HomePanel");

  Drive("net up");
  Drive("wait 2");
  Drive("tap Play");
  Until("BoosterSelectPanel");
}

// On a link that connects and never answers, the records behind the home are a long time coming. From the tap on the
// game's poster until its home opens, every frame in which the game draws shows its loading screen, with the spinner;
// once the link answers, the home opens over it and it goes.
TEST_F(DroviqJourney, OnAStalledLinkTheEntryShowsItsLoadingScreenInEveryFrameUntilTheHomeOpensOverIt) {
  StartAtHome();
  Drive("tap MenuBar/3");
  RunUntil([&] { return The<services::MiniGameManager>()->games.front()->IsGameDownload(); }, 120);
  Drive("wait 1");
  Drive("net stall");
  Drive("tap MiniGames/droviq");
  // Each frame in which the game draws shows either its loading screen or, from the frame it opens on, its home.
  int loadingFrames = 0;
  bool homeShown = false;
  const auto everyFrameLoadsUntilTheHome = [&](int frames) {
    for (int frame = 0; frame < frames && !homeShown; ++frame) {
      Frames(1);
      if (headless::Matches("DroviqGamePlay").empty()) continue;
      const std::vector<headless::Sighting> seen = headless::VisibleObjects();
      const auto shown = [&](std::string_view tail) {
        return std::ranges::any_of(seen, [&](const headless::Sighting& s) { return s.path.ends_with(tail); });
      };
      homeShown = shown("GameUI/Droviq_HomePanel");
      if (homeShown) break;
      ASSERT_TRUE(shown("GameUI/Loading/Spinner")) << "frame " << frame << ", top " << Top();
      ASSERT_TRUE(shown("GameUI/Loading/Label")) << "frame " << frame;
      ++loadingFrames;
    }
  };
  everyFrameLoadsUntilTheHome(300);
  ASSERT_FALSE(homeShown);
  EXPECT_GT(loadingFrames, 200);

  Drive("net up");
  everyFrameLoadsUntilTheHome(3600);
  ASSERT_TRUE(homeShown);
  Until("Droviq_HomePanel");
  EXPECT_TRUE(headless::Matches("GameUI/Loading").empty());
}

TEST_F(DroviqJourney, ASlideFromOneItemToAnotherPicksTheOtherAndPauseHoldsThePileTheClockAndTheMusic) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 3);
  SetDq("winStreak", 2);
  PlayLevel();
  const std::vector<std::string> two = OneOfEachKind(2);
  ASSERT_EQ(two.size(), 2u);
  const Json slid = Drive("slide {} {}", two[0], two[1]);
  EXPECT_TRUE(slid["picked"]);
  EXPECT_FALSE(slid["passedOver"]);
  EXPECT_EQ(Drive("pile")["bar"].size(), 1u);

  // Paused: the pile, the clock and the game's time stand still while the pop-up comes in on real time.
  Drive("tap TopBar/Pause");
  float largest = 0;
  for (int frame = 0; frame < 20; ++frame) {
    Frames(1);
    if (const Ref<Object> panel = World::Current().Root().FindDeep("PausePanel")) {
      largest = std::max(largest, panel->LocalScale().x);
    }
  }
  EXPECT_GT(largest, 1.01f);
  Until("PausePanel");
  EXPECT_EQ(Time::Scale(), 0);
  std::vector<Vec3> before;
  for (const auto& item : Field().AllObjList()) before.push_back(item->GetObject().WorldPosition());
  const float left = TimeLeft();
  Drive("wait 3");
  EXPECT_EQ(TimeLeft(), left);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(Field().AllObjList()[i]->GetObject().WorldPosition(), before[i]);

  Drive("tap PausePanel/Window/Music/Track");
  Drive("wait 0.5");
  EXPECT_FALSE(Data().GameData.bgm);

  // With a streak, quitting asks on two pages.
  Drive("tap PausePanel/Window/Quit");
  Until("QuitLevelPopupPanel");
  EXPECT_EQ(Time::Scale(), 1);
  Drive("tap QuitLevelPopupPanel/Window/Quit");
  Drive("wait 0.5");
  EXPECT_EQ(Top(), "QuitLevelPopupPanel");
  EXPECT_LT(World::Current().Root().FindDeep("Page1")->LocalPosition().x, -500);
  Drive("tap QuitLevelPopupPanel/Window/Quit");
  Until("LevelFailedPanel");
  EXPECT_EQ(Dq("winStreak"), 0);
  EXPECT_EQ(Dq("winningStreak"), 0);
  EXPECT_EQ(Lives(), 4);
}

TEST_F(DroviqJourney, AFullBarIsClearedForCoinsAndTheLevelIsWonAfterwards) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 29);
  const int coins = Stored(fmt::format("users/{}/coins", Uid()));
  ASSERT_GE(coins, 100);
  PlayLevel();
  FillTheBar();
  Until("OutOfSpacePanel");
  Drive("tap OutOfSpacePanel/Window/Continue");
  Drive("wait 3");
  EXPECT_EQ(Stored(fmt::format("users/{}/coins", Uid())), coins - 100);
  EXPECT_TRUE(Drive("pile")["bar"].empty());
  EXPECT_EQ(State(), "Resume");
  Drive("autopick 120");
  Until("VictoryPanel");
  EXPECT_EQ(Dq("level"), 30);
}

TEST_F(DroviqJourney, AFullBarIsClearedForAnAdWithoutCoinsAndTheLevelIsWonAfterwards) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 29);
  const int coins = Stored(fmt::format("users/{}/coins", Uid()));
  PlayLevel();
  FillTheBar();
  Until("OutOfSpacePanel");
  ASSERT_TRUE(IsVisible("OutOfSpacePanel/Window/Ad"));
  Drive("tap OutOfSpacePanel/Window/Ad");
  RunUntil([&] { return IsVisible("HouseFullScreenAd"); });
  EXPECT_EQ(Top(), "OutOfSpacePanel") << "the offer stays until the ad has ended";
  RunUntil([&] { return State() == "Resume"; }, 60);
  Drive("wait 1");
  EXPECT_NE(Top(), "OutOfSpacePanel");
  EXPECT_TRUE(Drive("pile")["bar"].empty());
  EXPECT_EQ(Stored(fmt::format("users/{}/coins", Uid())), coins);
  Drive("autopick 120");
  Until("VictoryPanel");
  EXPECT_EQ(Dq("level"), 30);
}

TEST_F(DroviqJourney, TimeRunsOutIsBoughtWithCoinsThenAnAdThenRefusedAndTheThirdFailureBringsTheEasierBoard) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 10);
  Data().GameData.currentLevelHasBeenPlayedCount = 2;
  const int coins = Stored(fmt::format("users/{}/coins", Uid()));
  PlayLevel();
  EXPECT_EQ(Lives(), 4);
  const int normalBoard = BoardCount();

  RunOutOfTime();
  TakeSounds();
  Drive("tap TimeUpPanel/Window/Continue");
  Drive("wait 1");
  EXPECT_NEAR(TimeLeft(), 60, 1);
  EXPECT_TRUE(Heard(TakeSounds(), "gameplay_timer_increase_"));
  EXPECT_EQ(Stored(fmt::format("users/{}/coins", Uid())), coins - 100);

  RunOutOfTime();
  ASSERT_TRUE(IsVisible("TimeUpPanel/Window/Ad"));
  Drive("tap TimeUpPanel/Window/Ad");
  RunUntil([&] { return State() == "Resume"; }, 60);
  Drive("wait 1");
  EXPECT_NEAR(TimeLeft(), 15, 2);

  RunOutOfTime();
  Drive("tap TimeUpPanel/Window/Close");
  Drive("wait 0.5");
  Drive("tap TimeUpPanel/Window/Close");
  Until("LevelFailedPanel");
  EXPECT_EQ(Dq("winningStreak"), 0);
  EXPECT_EQ(Dq("winStreak"), 0);
  EXPECT_EQ(Lives(), 4);

  Drive("tap LevelFailedPanel/Window/TryAgain");
  RunUntil([&] { return State() == "Start" && !Field().BoardDic().empty(); }, 20);
  Drive("wait 2");
  EXPECT_EQ(Lives(), 3);
  EXPECT_LT(BoardCount(), normalBoard);
  EXPECT_EQ(Field().BoardDic().at("lollipop"), 3);
}

// Lives the clan has given, waiting in the player's bank.
class DroviqLivesJourney : public DroviqJourney {
 protected:
  void Bank(int lives) {
    std::string items;
    for (int i = 0; i < lives; ++i) items += fmt::format(R"({}"gift{}": {{"name": "Tobi"}})", i ? ", " : "", i);
    Await(social::SetValueAsync(social::User::LivesBank(), realtime::Value::FromJson(fmt::format(
                                                               R"({{"cnt": {}, "items": {{{}}}}})", lives, items))));
    Drive("sync");
  }
  int Banked() { return Stored(fmt::format("lives/{}/cnt", Uid())); }
};

TEST_F(DroviqLivesJourney, ALevelLostOnTheLastLifeIsPlayedAgainWithLivesFromTheClansBank) {
  StartAtHome();
  EnterDroviq();
  SetDb("lives", 1);
  Bank(3);
  PlayLevel();
  EXPECT_EQ(Lives(), 0);
  QuitTheLevel();
  UntilVisible("LevelFailedPanel/Window/Lives");
  Drive("tap LevelFailedPanel/Window/Lives");
  Until("OutOfLivesPanel");
  UntilVisible("OutOfLivesPanel/Window/Bank");
  EXPECT_EQ(TextOf("OutOfLivesPanel/Window/Bank/Count"), "3");
  Drive("tap OutOfLivesPanel/Window/Bank");
  RunUntil([&] { return State() == "Start" && !Drive("pile")["items"].empty(); }, 20);
  Drive("wait 1");
  EXPECT_FALSE(IsVisible("OutOfLivesPanel"));
  EXPECT_EQ(Banked(), 0);
  EXPECT_EQ(Lives(), 2) << "three from the bank, one of them staked on the level played again";
}

// Two devices of one account start a level on its last life, this one offline. The service takes the life for the
// other and refuses this one's take, so this one's win gives none back: the account ends with no life, whether the
// refusal reaches this device before its win, after it, or only in the next run of the game, once the player has quit
// on the won level's panel. A take that the service makes is given back as ever, also one that it answers in the next
// run, and no stamp of either stays behind.
TEST_F(DroviqLivesJourney, AWinOnALifeThatAnotherDeviceTookFirstGivesNoLifeBack) {
  StartAtHome();
  EnterDroviq();
  const struct {
    const char* what;
    bool takenElsewhere;
    bool answeredBeforeTheWin;
    int lives;
    bool answeredInTheNextRun = false;
  } cases[] = {{"refused before the win", true, true, 0},
               {"refused after the win", true, false, 0},
               {"taken", false, false, 1},
               {"refused in the next run", true, false, 0, true},
               {"taken in the next run", false, false, 1, true}};
  // Held on the device, so that the level's start reads it offline.
  const Subscription held =
      social::OnValueChangedAsObservable(dq::PlayerDB_Droviq::unlimitedLivesEndingTime()).Subscribe([](auto&&) {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetDb("lives", 1);
    Drive("sync");
    PlayLevelOffline();
    ASSERT_EQ(platform::RealtimeClient().EmbeddedService()->Get(fmt::format("users/{}/lives", Uid())), 1)
        << "the take waits for the link";
    if (c.takenElsewhere) AsAnotherDevice({{fmt::format("users/{}/lives", Uid()), 0}});
    if (c.answeredBeforeTheWin) {
      Drive("net up");
      Drive("sync");
    }
    Drive("autopick 30");
    Until("VictoryPanel");
    if (c.answeredInTheNextRun) {
      Drive("wait 2");
      Restart("HomePanel");
    }
    Drive("net up");
    Drive("sync");
    Drive("wait 2");
    EXPECT_EQ(Lives(), c.lives);
    EXPECT_TRUE(Drive("db droviq/users/{}/lifeTaken", Uid()).is_null()) << "no stamp stays on the player's node";
    if (c.answeredInTheNextRun) {
      EnterDroviq();
      continue;
    }
    Drive("wait 3");
    Drive("tap Continue");
    Until("Droviq_HomePanel");
  }
}

TEST_F(DroviqLivesJourney, FromTheHomeTheBankFillsLivesUpToFiveAndLeavesTheRestBanked) {
  StartAtHome();
  EnterDroviq();
  SetDb("lives", 2);
  Bank(4);
  Drive("tap TopMenu/Lives");
  Until("GetMoreLivesPanel");
  UntilVisible("GetMoreLivesPanel/Window/Bank");
  EXPECT_EQ(TextOf("GetMoreLivesPanel/Window/Bank/Count"), "3");
  Drive("tap GetMoreLivesPanel/Window/Bank");
  Until("Droviq_HomePanel");
  Drive("wait 1");
  EXPECT_EQ(Lives(), 5);
  EXPECT_EQ(Banked(), 1);
  EXPECT_EQ(TextOf("TopMenu/Lives/Label"), "5");
  EXPECT_EQ(Top(), "Droviq_HomePanel") << "no level starts from the home";
}

TEST_F(DroviqJourney, EachInLevelBoosterWorksOnceTheyShareACooldownAndTheFrostClearsAfterTenSeconds) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 12);
  for (const char* stock : {"magnetInv", "undoInv", "shuffleInv", "freezeTimeInv"}) SetDq(stock, 1);
  PlayLevel();

  Drive("tap BottomBar/Row/Magnet");
  Drive("tap BottomBar/Row/Undo");  // within the cooldown: nothing
  Drive("wait 2");
  EXPECT_EQ(Dq("magnetInv"), 0);
  EXPECT_EQ(Dq("undoInv"), 1);

  Drive("pick {}", OneOfEachKind(1).front());
  Drive("wait 0.8");
  Drive("tap BottomBar/Row/Undo");
  Drive("wait 2");
  EXPECT_EQ(Dq("undoInv"), 0);
  EXPECT_TRUE(Drive("pile")["bar"].empty());

  Drive("tap BottomBar/Row/Shuffle");
  Drive("wait 2");
  EXPECT_EQ(Dq("shuffleInv"), 0);

  const Ref<CanvasGroup> frost = World::Current().Root().FindDeep("Frost")->Get<CanvasGroup>();
  EXPECT_EQ(frost->Alpha(), 0);
  Drive("tap BottomBar/Row/Freeze");
  const float frozen = TimeLeft();
  Drive("wait 3");
  EXPECT_EQ(frost->Alpha(), 1);
  EXPECT_EQ(TimeLeft(), frozen);
  EXPECT_NE(Top(), "GamePlayEffectPanel");
  Drive("wait 8");
  EXPECT_EQ(frost->Alpha(), 0);
  EXPECT_LT(TimeLeft(), frozen);
  EXPECT_EQ(Dq("freezeTimeInv"), 0);
}

TEST_F(DroviqJourney, LightningAndExtraTimeBoughtWithCurrencyBeforeALevelStrikeAndAddTime) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 13);
  SetDq("lightningInv", 0);
  SetDq("extraTimeInv", 0);
  const int currency = Stored(fmt::format("users/{}/currency", Uid()));
  ASSERT_GE(currency, 480);
  Drive("tap Play");
  Until("BoosterSelectPanel");
  for (const char* booster : {"Lightning", "ExtraTime"}) {
    Drive("tap BoosterSelectPanel/Window/Boosters/{}", booster);
    Until("BoosterPurchasePanel");
    Drive("tap BoosterPurchasePanel/Window/Buy");
    Until("BoosterSelectPanel");
    Drive("wait 0.5");
    Drive("tap BoosterSelectPanel/Window/Boosters/{}", booster);
  }
  EXPECT_EQ(Dq("lightningInv"), 3);
  EXPECT_EQ(Dq("extraTimeInv"), 3);
  EXPECT_EQ(Stored(fmt::format("users/{}/currency", Uid())), currency - 190 - 290);

  TakeSounds();
  Drive("tap BoosterSelectPanel/Window/Play");
  RunUntil([&] { return State() == "Start" && !Field().BoardDic().empty(); }, 20);
  const int before = BoardCount();
  Drive("wait 6");
  EXPECT_GT(TimeLeft(), Field().CurrentLevel()->duration);
  EXPECT_TRUE(Heard(TakeSounds(), "gameplay_timer_increase_"));
  EXPECT_LT(BoardCount(), before);
  EXPECT_EQ(Dq("lightningInv"), 2);
  EXPECT_EQ(Dq("extraTimeInv"), 2);
}

TEST_F(DroviqJourney, AnAdGivesABoosterBeforeALevelAndAnotherInIt) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 13);
  SetDq("lightningInv", 0);
  SetDq("magnetInv", 0);
  const int currency = Stored(fmt::format("users/{}/currency", Uid()));
  Drive("tap Play");
  Until("BoosterSelectPanel");
  Drive("tap BoosterSelectPanel/Window/Boosters/Lightning");
  Until("BoosterPurchasePanel");
  ASSERT_TRUE(IsVisible("BoosterPurchasePanel/Window/Ad"));
  Drive("tap BoosterPurchasePanel/Window/Ad");
  RunUntil([&] { return IsVisible("HouseFullScreenAd"); });
  RunUntil([&] { return Dq("lightningInv") == 1; }, 20);
  Drive("wait 1");
  EXPECT_EQ(Top(), "BoosterPurchasePanel") << "the offer stays open after its ad";
  EXPECT_EQ(Stored(fmt::format("users/{}/currency", Uid())), currency);
  Drive("tap BoosterPurchasePanel/Window/Close");
  Until("BoosterSelectPanel");

  Drive("tap BoosterSelectPanel/Window/Play");
  RunUntil([&] { return State() == "Start" && !Drive("pile")["items"].empty(); }, 20);
  Drive("wait 2.5");
  Drive("tap BottomBar/Row/Magnet");
  Until("InGameItemPurchasePanel");
  ASSERT_TRUE(IsVisible("InGameItemPurchasePanel/Window/Ad"));
  const int watched = Data().PlayerData.rewardAdViewTime.Get();
  Drive("tap InGameItemPurchasePanel/Window/Ad");
  // The ad break before the ad fills the host's pot, on the game's own stack.
  RunUntil([&] { return IsVisible("AddCoinPanel"); }, 20);
  Look("droviq-AddCoinPanel");
  RunUntil([&] { return Dq("magnetInv") == 1; }, 20);
  Drive("wait 1");
  EXPECT_NE(Top(), "InGameItemPurchasePanel");
  EXPECT_EQ(Data().PlayerData.rewardAdViewTime.Get(), watched + 1);
  RunUntil([&] { return !IsVisible("AddCoinPanel"); }, 20);
  Drive("wait 1");
  Drive("tap BottomBar/Row/Magnet");
  Drive("wait 2");
  EXPECT_EQ(Dq("magnetInv"), 0) << "the booster the ad gave is used";
}

TEST_F(DroviqJourney, PastShownLevelSeventeenAWinStreakBringsBonusPairsAndTheWinRaisesIt) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 20);
  SetDq("winStreak", 2);
  PlayLevel();
  const auto first = [&](const std::string& id) -> std::string {
    const Json pile = Drive("pile");
    for (const Json& item : pile["items"]) {
      if (item["id"] == id && item["reachable"]) return item["name"];
    }
    return "";
  };
  std::map<std::string, int> specials;
  const Json pile = Drive("pile");
  for (const Json& item : pile["items"]) {
    if (dq::IsSpecialId(item["id"].get<std::string>())) ++specials[item["id"]];
  }
  EXPECT_EQ(specials["lightning"], 2);  // a pair of each for a streak of two
  EXPECT_EQ(specials["extraTime"], 2);
  EXPECT_GE(specials["bp_cookie"], 2);  // a hard level has cookies

  for (const char* id : {"extraTime", "lightning", "bp_cookie"}) {
    const std::string name = first(id);
    ASSERT_FALSE(name.empty()) << id;
    const float left = TimeLeft();
    const int board = BoardCount();
    Drive("pick {}", name);
    Drive("wait 2");
    if (id == std::string("extraTime")) EXPECT_GT(TimeLeft(), left + 7);  // ten seconds back
    if (id == std::string("lightning")) EXPECT_LT(BoardCount(), board);
  }
  EXPECT_EQ(Data().InGamePlayData().battlePassItemCollectedCount, 1);
  EXPECT_TRUE(IsVisible("TopBar/Cookies"));
  Drive("autopick 150");
  Until("VictoryPanel");
  Drive("wait 2");
  EXPECT_EQ(Dq("level"), 21);
  EXPECT_EQ(Dq("winStreak"), 3);
}

TEST_F(DroviqJourney, TheGamesSettingsAndLanguageOutliveARestart) {
  StartAtHome();
  EnterDroviq();
  Drive("tap TopMenu/Settings");
  Until("Droviq_SettingPanel");
  Drive("tap Droviq_SettingPanel/Window/Sound/Track");
  Drive("tap Droviq_SettingPanel/Window/Language");
  Until("LanguagePanel");
  Drive("tap DE");
  Drive("wait 1");
  Restart("HomePanel");
  EnterDroviq();
  EXPECT_FALSE(Data().GameData.sfx);
  EXPECT_TRUE(Data().GameData.bgm);
  EXPECT_EQ(Data().PlayerData.Language.Get(), "DE");
  EXPECT_EQ(TextOf("Droviq_HomePanel/Play"), "Spielen");
}

// The disk refuses the game's records (here a folder stands where their draft goes): the player is told once, in the
// game, and plays on; the first save that the disk takes holds all that changed meanwhile.
TEST_F(DroviqJourney, RecordsThatTheDiskRefusesAreToldAndTheNextSaveHoldsAllThatChanged) {
  StartAtHome();
  EnterDroviq();
  const std::filesystem::path inTheWay = DataPath() / "settings.json.tmp";
  std::filesystem::create_directory(inTheWay);
  const auto toggle = [&](const char* setting) {
    Drive("tap TopMenu/Settings");
    Until("Droviq_SettingPanel");
    Drive("wait 1");
    Drive("tap Droviq_SettingPanel/Window/{}/Track", setting);
    Drive("wait 0.5");
    Drive("tap Droviq_SettingPanel/Window/Close");
    Until("Droviq_HomePanel");
  };
  toggle("Sound");
  RunUntil([&] { return IsVisible("PromptToast"); });
  EXPECT_THAT(TextOf("PromptToast"), testing::HasSubstr("progress cannot be saved"));
  Drive("wait 0.6");
  Look("records-refused");
  Drive("wait 5");
  PlayLevel();
  QuitTheLevel();
  Drive("wait 2");
  EXPECT_FALSE(IsVisible("PromptToast")) << "told once while the records are refused";
  EXPECT_EQ(dq::PlaysOf(Data().GameData, 0), 1);

  std::filesystem::remove(inTheWay);
  Drive("tap LevelFailedPanel/Window/Close");
  Until("Droviq_HomePanel");
  toggle("Music");
  Drive("wait 1");
  const Json saved = Json::parse(*Shared<DataFolder>().Read("settings.json"));
  const Json records = Json::parse(saved[std::string(dq::GameData_Droviq::kKey)].get<std::string>());
  EXPECT_EQ(records["sfx"], false);
  EXPECT_EQ(records["bgm"], false);
  EXPECT_EQ(records["currentLevelHasBeenPlayedCount"], 1);
  TakeLog(LogLevel::Error);
}

// The game's records are refused as it opens, while the host still has the screen: the toast that the host had shown
// would go with its screen, so it is shown again over the game's screens, once, and not again over its home.
TEST_F(DroviqJourney, RecordsRefusedAsTheGameOpensAreToldOverItsScreens) {
  StartAtHome();
  std::filesystem::create_directory(DataPath() / "settings.json.tmp");
  if (!IsVisible("MiniGames/droviq")) Drive("tap MenuBar/3");
  RunUntil([&] { return The<services::MiniGameManager>()->games.front()->IsGameDownload(); }, 120);
  Drive("wait 1");
  Drive("tap MiniGames/droviq");
  RunUntil([&] { return Top() == "Droviq_HomePanel"; });
  Drive("wait 0.1");
  ASSERT_TRUE(IsVisible("PromptToast")) << "the toast went with the host's screen";
  const auto texts = drive::FrontStack()->GetObject().GetAllInChildren<Text>();
  EXPECT_TRUE(std::ranges::any_of(texts, [](const Ref<Text>& text) {
    return text->GetText().find("progress cannot be saved") != std::string::npos;
  })) << "not on the game's front stack";
  Look("records-refused-at-entry");
  Drive("wait 5");
  EXPECT_FALSE(IsVisible("PromptToast"));
  TakeLog(LogLevel::Error);
}

// An exit lets go of the game's services at once, and its objects go only at the end of the next frame, whose physics
// steps still reach the running level.
TEST_F(DroviqJourney, LeavingInTheMiddleOfALevelStepsNoMoreOnTheServicesThatTheExitHasLetGo) {
  StartAtHome();
  EnterDroviq();
  PlayLevel();
  ASSERT_EQ(State(), "Start");
  Field().MiniGame->ExitGame().Forget();
  EXPECT_EQ(dq::ServiceIfAny<dq::Timer>(), nullptr);
  Frames(3);
  Until("HomePanel");
  EXPECT_TRUE(headless::Matches("DroviqGamePlay").empty());
}

// A try-again tapped in the frame of the exit reaches a field whose level, config, data and bus the exit has let go.
TEST_F(DroviqJourney, ARestartInTheFrameOfTheExitBuildsNothingOnTheServicesThatTheExitHasLetGo) {
  StartAtHome();
  EnterDroviq();
  PlayLevel();
  ASSERT_EQ(State(), "Start");
  const Ref<dq::Droviq_GamePlayerManager> field(&Field());
  field->MiniGame->ExitGame().Forget();
  field->RestartGame();
  EXPECT_EQ(field->CurrentLevel(), nullptr);
  Frames(3);
  Until("HomePanel");
  EXPECT_TRUE(headless::Matches("DroviqGamePlay").empty());
}

// A level that another device won while this one played it, as this one has heard, gives nothing more here: the result
// and the home show the streaks and the first-try count as the other device left them, also out of the service's reach,
// and the service holds them so once the link is back.
TEST_F(DroviqJourney, AWinOfALevelThatAnotherDeviceWonMeanwhileShowsItsStreaksOnceOffline) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 20);
  SetDq("winningStreak", 4);
  SetDq("winStreak", 1);
  PlayLevel();
  // The other device's win of the same level, as it stores it.
  SetDq("level", 21);
  SetDq("winningStreak", 5);
  SetDq("winStreak", 2);
  const Json firstTries = Drive("db userStats/{}/firstTryWins", Uid());
  Drive("net down");
  Drive("autopick 150");
  Until("VictoryPanel");
  Drive("wait 2");
  const auto expectTheOthers = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Dq("level"), 21);
    EXPECT_EQ(Dq("winningStreak"), 5);
    EXPECT_EQ(Dq("winStreak"), 2);
    EXPECT_EQ(Drive("db userStats/{}/firstTryWins", Uid()), firstTries);
  };
  expectTheOthers("out of reach");
  Drive("tap Continue");
  Until("Droviq_HomePanel");
  EXPECT_EQ(dq::PlayerDBCache_Droviq::Get().winningStreak, 5) << "the home's badge";
  Drive("net up");
  Drive("sync");
  Drive("wait 1");
  expectTheOthers("back in reach");
}

// The player leaves while a win from level 17 on is still on its way to the service over a stalled link; when the link
// is back, the win still reaches the service, and nothing of the visit that has gone is touched.
TEST_F(DroviqJourney, LeavingWhileAWinWaitsOnAStalledLinkStillRecordsTheWin) {
  StartAtHome();
  EnterDroviq();
  SetDq("level", 16);
  PlayLevel();
  Drive("net stall");
  Drive("autopick 150");
  Until("VictoryPanel");
  Field().MiniGame->ExitGame().Forget();
  Frames(3);
  Until("HomePanel");
  Drive("net up");
  Drive("sync");
  Drive("wait 2");
  EXPECT_EQ(Dq("level"), 17);
  EXPECT_TRUE(headless::Matches("DroviqGamePlay").empty());
}

TEST_F(DroviqJourney, TenVisitsWithALevelEachLeaveWhatTheFirstLeft) {
  StartAtHome();
  const auto visit = [&] {
    EnterDroviq();
    PlayLevel();
    QuitTheLevel();
    Drive("tap LevelFailedPanel/Window/Close");
    Until("Droviq_HomePanel");
    Drive("tap Exit");
    Until("HomePanel");
  };
  // The first visit registers the game's templates and the engine's physics world, which stay for the run.
  visit();
  Drive("wait 3");
  const Census afterFirst = Census::Take();
  for (int more = 2; more <= 10; ++more) visit();
  Drive("wait 3");
  EXPECT_TRUE(Census::Take().Equals(afterFirst));
}

// Every screen of the game in a real run in a language, the host's words among them. With ZEMBREL_SHOTS set, each is
// left as a picture.
class DroviqTour : public DroviqJourney, public testing::WithParamInterface<std::string> {
 protected:
  void See(const std::string& panel) {
    Until(panel);
    Drive("wait 0.5");
    Look(fmt::format("droviq-{}-{}", GetParam(), panel));
  }
  void SeeAndClose(const std::string& panel) {
    Open(panel, false);
    See(panel);
    Await(drive::FrontStack()->Pop());
    Drive("wait 0.3");
  }
};

TEST_P(DroviqTour, EveryScreenOfARealRunSpeaksTheChosenLanguage) {
  record.language = GetParam();
  Launch();
  EnterDroviq();
  SetDq("level", 16);
  SetDq("winStreak", 2);
  SetDq("winningStreak", 5);
  Drive("wait 1");
  See("Droviq_HomePanel");
  for (const char* panel :
       {"Droviq_SettingPanel", "LanguagePanel", "SupportPanel", "Droviq_WinningStreakInfoPanel", "GetMoreLivesPanel"}) {
    SeeAndClose(panel);
  }
  Open("GetMoreLivesPanel", false);
  Until("GetMoreLivesPanel");
  EXPECT_EQ(TextOf("GetMoreLivesPanel/Window/Refill"), services::Tr("LifeBankRefillXCoin", {"900"}));
  Await(drive::FrontStack()->Pop());

  Drive("tap Play");
  See("BoosterSelectPanel");
  Drive("tap BoosterSelectPanel/Window/Boosters/ExtraTime");
  See("BoosterPurchasePanel");
  Drive("tap BoosterPurchasePanel/Window/Close");
  Until("BoosterSelectPanel");
  Drive("tap BoosterSelectPanel/Window/Play");
  RunUntil([&] { return State() == "Start" && !Drive("pile")["items"].empty(); }, 20);
  Drive("wait 3");
  Look(fmt::format("droviq-{}-RuntimeGamePanel", GetParam()));
  // Read from the right, the pause button stands on the right.
  const Json pause = Drive("tree TopBar/Pause").at(0)["rect"];
  EXPECT_EQ(pause[0].get<double>() > 540, GetParam() == "AR");
  SetDq("magnetInv", 0);
  Drive("tap BottomBar/Row/Magnet");
  See("InGameItemPurchasePanel");
  Drive("tap InGameItemPurchasePanel/Window/Close");
  SetDq("freezeTimeInv", 1);
  Drive("wait 0.5");
  Drive("tap BottomBar/Row/Freeze");
  Drive("wait 2.5");
  Look(fmt::format("droviq-{}-Frost", GetParam()));

  Drive("tap TopBar/Pause");
  See("PausePanel");
  Drive("tap PausePanel/Window/Quit");
  See("QuitLevelPopupPanel");
  // The stars and the row of losses say what they are.
  EXPECT_FALSE(TextOf("Page1/Stars/Label").empty());
  EXPECT_TRUE(IsVisible("Page1/Lose"));
  EXPECT_FALSE(TextOf("Page1/Lose").empty());
  Drive("tap QuitLevelPopupPanel/Window/Stay");
  Drive("wait 12");
  RunOutOfTime();
  See("TimeUpPanel");
  Drive("tap TimeUpPanel/Window/Close");
  Drive("wait 0.5");
  Look(fmt::format("droviq-{}-TimeUpPanel-lose", GetParam()));
  while (Top() == "TimeUpPanel") {
    Drive("tap TimeUpPanel/Window/Close");
    Drive("wait 1");
  }
  See("LevelFailedPanel");
  Drive("tap LevelFailedPanel/Window/TryAgain");
  RunUntil([&] { return State() == "Start" && !Drive("pile")["items"].empty(); }, 20);
  Drive("wait 3");
  FillTheBar();
  See("OutOfSpacePanel");
  Drive("tap OutOfSpacePanel/Window/Continue");
  Drive("wait 3");
  Drive("autopick 150");
  See("VictoryPanel");
}

INSTANTIATE_TEST_SUITE_P(Languages, DroviqTour, testing::Values("EN", "DE", "AR"));

}  // namespace
}  // namespace zembrel::test
