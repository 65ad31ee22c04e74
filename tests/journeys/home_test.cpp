/*
 * Plays through the home screen, the settings, the themes and the ad break by tapping paths on the
 * running screens, then compares what shows with what is stored. The suites are aliases of
 * ScreensTest or classes derived from it, except StreakLook, which checks a plain function. Values
 * put in the record must be there before Launch, while Db, SetDb and Dao work on the running game.
 * Relaunch starts the game again to show what lasts or to let it take up a changed setting. Fixed
 * waits let movements and counts run before a look or a measurement.
 */
#include <limits>

#include "engine/canvas/camera.h"
#include "engine/canvas/snap_pager.h"
#include "engine/canvas/toggle.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "screens/links.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/cloud/data_cache.h"
#include "shell/streak_look.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

using puzzle::Dao;
using testing::ElementsAre;
using Home = ScreensTest;

// A first start leads into the tutorial instead of the home, and the home is reached by losing
// that game.
TEST_F(Home, ANewPlayerLearnsAndLosesAGameBeforeFirstSeeingIt) {
  Start("GameplayPanel");
  EXPECT_TRUE(Playing().InTutorial());
  EXPECT_EQ(DateTime::FromUnixMillis(Dao().timeStampStartGame).Date(), DateTime::Utc(2026, 3, 2));
  // The limit of ten drops keeps a tutorial that fails to end from looping forever.
  for (int drops = 0; Playing().InTutorial() && drops < 10; ++drops) {
    Drive("autoplay 1");
    UntilReady();
  }
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  // The settings offer no way home while the player has yet to see it.
  EXPECT_FALSE(IsVisible("BackHome"));
  Tap("Close");

  Lose(300);
  Until("ClassicOverPanel");
  Tap("Continue");
  Until("HomePanel");
  Wait(1);
  EXPECT_EQ(Top(), "HomePanel");
  EXPECT_EQ(TextOf("StartPage/Coins"), Db("coins").dump());
  // The button must have settled at its full size after the wait, not stopped partway through a
  // movement.
  EXPECT_NEAR(Find("Classic")->LocalScale().x, 1, 0.001);

  Tap("Classic");
  Until("GameplayPanel");
  // The game that opened by itself at the first start is not counted, so this tap is the first
  // click.
  EXPECT_EQ(Db("classicTotalClickCount"), 1);
}

// One start: the games played, the best score and whether a game is saved, with the screen that
// must come first.
struct Gate {
  int games;
  int best;
  bool hasSavedGame;
  std::string firstScreen;
};

class HomeGate : public ScreensTest, public testing::WithParamInterface<Gate> {};

TEST_P(HomeGate, DecidesWhereAStartLeads) {
  record.classicPlayCount = GetParam().games;
  record.classicBestScore = GetParam().best;
  // The game goes into the same record as the two numbers, before Launch reads it.
  if (GetParam().hasSavedGame) puzzle::StoreGame(ClassicGame(BoardOf({"#"}), {kSingle}), record);
  Launch();
  EXPECT_EQ(Top(), GetParam().firstScreen);
}

// Just below both limits, 5 games and a best of 1999, a start leads into play. Reaching either
// limit alone, 6 games or 2000 points, leads home. A saved game leads into play even when both are
// reached.
INSTANTIATE_TEST_SUITE_P(Records, HomeGate,
                         testing::Values(Gate{5, 1999, false, "GameplayPanel"}, Gate{6, 0, false, "HomePanel"},
                                         Gate{0, 2000, false, "HomePanel"}, Gate{6, 2000, true, "GameplayPanel"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(Home, TheMenuBarTurnsThePagerAndFollowsASwipe) {
  Launch();
  // The widths are measured anew at each call, in the order of the bar's children.
  const auto widths = [&] {
    std::vector<float> all;
    for (const Ref<Object>& tab : Find("MenuBar")->Children()) all.push_back(tab->Size().x);
    return all;
  };
  // The start page is the second tab. The chosen tab is 100 wider than the others, and the sum
  // stays 345 + 3 × 245 = 1080 whichever is chosen.
  EXPECT_THAT(widths(), ElementsAre(245, 345, 245, 245));

  Tap("MenuBar/3");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("GamesPage"));
  EXPECT_THAT(widths(), ElementsAre(245, 245, 245, 345));
  EXPECT_TRUE(IsVisible("1_2"));
  EXPECT_FALSE(IsVisible("2_3"));
  Look("games");

  // A drag to the right goes back one page, from 3 to 2, and the pager, the toggle and the widths
  // must agree on it.
  Drag("GamesPage", {700, 0});
  Wait(0.5);
  EXPECT_EQ(Find("Pager")->Get<SnapPager>()->CurrentPage(), 2);
  EXPECT_TRUE(Find("MenuBar/2")->Get<Toggle>()->IsOn());
  EXPECT_THAT(widths(), ElementsAre(245, 245, 345, 245));
}

TEST_F(Home, TheGamesTabKeepsItsDotWhileSomeGameHasOne) {
  Launch();
  Wait(0.5);
  EXPECT_TRUE(IsVisible("GamesDot/red-dot"));
  // Each game keeps its dot under its own key, made from its tag, so all are cleared before the
  // tab's dot can go.
  for (const Ref<services::MiniGame>& game : The<services::MiniGameManager>()->games) {
    Settings().SetInt(game->GameTag() + "_RedDot", 0);
  }
  Relaunch();
  Wait(0.5);
  EXPECT_FALSE(IsVisible("GamesDot/red-dot"));
}

// With every game's dot gone, the tab's dot does not flash up for a moment each time the home is uncovered.
TEST_F(Home, TheGamesTabFlashesNoDotThatNoGameHas) {
  Launch();
  Wait(0.5);
  for (const Ref<services::MiniGame>& game : The<services::MiniGameManager>()->games) {
    Settings().SetInt(game->GameTag() + "_RedDot", 0);
  }
  Relaunch();
  Wait(0.5);
  Open("CalendarPanel");
  Until("CalendarPanel");
  Await(drive::FrontStack()->Pop());
  // The first check comes before any further frame runs, and each later one after a single frame,
  // so even a flash of one frame is caught.
  for (int frame = 0; frame < 40; ++frame, Frames(1)) {
    ASSERT_FALSE(IsVisible("GamesDot/red-dot")) << "at frame " << frame;
  }
}

// Streak 23 is four full tiers and three wins, so it shows tier 5, a fill of 3/5 = 0.6 and effect
// 2, counted from 0. A fifth win fills to 0.95, not 1. No streak, or a negative one, gives tier 0
// and effect -1. With six looks the highest index is 5, so 26 and 102 stay there, filled.
TEST(StreakLook, ClimbsATierWithEveryFiveWins) {
  constexpr int kTiers = 6;
  const std::tuple<int, int, float, int> cases[] = {
      {-3, 0, 0, -1},  {0, 0, 0, -1},    {1, 1, 0.2f, 0},   {5, 1, 0.95f, 4},
      {6, 2, 0.2f, 0}, {23, 5, 0.6f, 2}, {26, 5, 0.95f, 4}, {102, 5, 0.95f, 4},
  };
  for (const auto& [streak, tier, fill, effect] : cases) {
    const shell::StreakLook look = shell::StreakLookFor(streak, kTiers);
    EXPECT_EQ(look.index, tier) << streak;
    EXPECT_FLOAT_EQ(look.fill, fill) << streak;
    EXPECT_EQ(look.effect, effect) << streak;
  }
}

TEST_F(Home, TheBadgeFollowsTheStreakAndExplainsItself) {
  Launch();
  // A negative streak is shown as zero, not with its sign.
  Dao().winningStreak.Set(-2);
  EXPECT_EQ(TextOf("Streak/Count"), "x 0");
  Dao().winningStreak.Set(13);
  EXPECT_EQ(TextOf("Streak/Count"), "x 13");
  Wait(0.5);
  Look("home");

  Tap("Streak");
  Wait(1);
  Look("streak-info");
  Tap("OK");
  Until("HomePanel");
}

// The back key leaves a full screen by its back arrow, as a tap on it does.
TEST_F(Home, TheBackKeyLeavesAFullScreenByItsBackArrow) {
  Launch();
  for (const char* screen : {"CalendarPanel", "DailyChallengePixelPanel", "WoodLevelPanel"}) {
    SCOPED_TRACE(screen);
    Open(screen);
    Until(screen);
    Wait(0.5);
    Drive("key escape");
    Until("HomePanel");
  }
  Tap("Settings");
  Until("HomeSettingPanel");
  Tap("Language");
  Until("LanguagePanel");
  // The language list lies over the settings, so the key must close that one layer and not go
  // through to the home.
  Drive("key escape");
  Until("HomeSettingPanel");
}

using SettingsJourney = ScreensTest;

TEST_F(SettingsJourney, SwitchesLastAndLinksOpenOnlyWhenTheyAreSet) {
  Launch();
  Tap("StartPage/Settings");
  Until("HomeSettingPanel");
  EXPECT_FALSE(IsVisible("BackHome") || IsVisible("Replay"));
  Look("settings-home");
  Tap("Sound/Switch");
  Tap("Music/Switch");

  // A reference, so links opened later in the test show up in it.
  const std::vector<std::string>& opened = Shared<VirtualDesktop>().openedLinks;
  // No website is set yet, so the tap brings a notice. The exact list checked after Terms also
  // proves that this tap opened nothing.
  Tap("Privacy");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("PromptToast"));
  EXPECT_FALSE(ScreenRect(*Find("PromptToast/Box")).Overlaps(ScreenRect(*Find("Window/Legal"))))
      << "the notice leaves the row that it came from in sight";
  Shared<screens::Links>().website = "https://example.test/";
  Tap("Terms");
  EXPECT_THAT(opened, ElementsAre("https://example.test/terms.html"));

  Tap("Language");
  Until("LanguagePanel");
  Tap("Back");
  Until("HomeSettingPanel");
  EXPECT_TRUE(IsVisible("Logo"));

  Relaunch();
  Tap("StartPage/Settings");
  Until("HomeSettingPanel");
  // The expected states are opposite, so a relaunch that set both switches alike would fail.
  EXPECT_FALSE(Find("Sound/Switch")->Get<Toggle>()->IsOn());
  EXPECT_TRUE(Find("Music/Switch")->Get<Toggle>()->IsOn());
}

TEST_F(SettingsJourney, OverAGameTheyRestartItOrLeaveItForGood) {
  puzzle::Game game = ClassicGame(BoardOf({"#"}), {kSingle});
  // A score above zero makes the restart visible: Replay must bring it back to 0.
  game.gameData.normalScore = 120;
  Continue(game);
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  EXPECT_TRUE(IsVisible("BackHome/RedDot"));
  Look("settings-play");
  Tap("Replay");
  Until("GameplayPanel");
  UntilReady();
  EXPECT_EQ(Drive("board")["score"], 0);

  Tap("GameplayPanel/Settings");
  Tap("BackHome");
  Until("HomePanel");
  // A saved game would lead the start into play again, as the gate's last case shows. Leaving by
  // BackHome must prevent that.
  Relaunch();
  EXPECT_EQ(Top(), "HomePanel");
  EXPECT_TRUE(Dao().btnHomeClicked);
}

using Themes = ScreensTest;

TEST_F(Themes, OneUnlocksOnItsLoginDayAndThePlayScreenUsesIt) {
  // The second row lacks just its first cell, so a single block completes it and sets off the
  // match sound checked at the end. The second single leaves a block in hand.
  puzzle::Game game = ClassicGame(BoardOf({"#", ".#######"}), {kSingle, kSingle});
  Continue(game);
  Tap("GameplayPanel/Theme");
  Until("VFXSelectPanel");
  EXPECT_TRUE(IsVisible("Default/Check"));
  // On the first day this theme is still locked, so the tap must leave the stored choice alone.
  TryTap("Bubble/Use");
  EXPECT_EQ(Db("usedMatchVFX"), "Default");

  // A day of 86400 seconds brings the next login day, which unlocks Bubble but not yet Beverage.
  Drive("away 86400");
  Relaunch();
  UntilReady();
  Tap("GameplayPanel/Theme");
  Tap("Bubble/Use");
  EXPECT_TRUE(IsVisible("Bubble/Check"));
  EXPECT_FALSE(IsVisible("Default/Check"));
  EXPECT_TRUE(IsVisible("Beverage/Preview/Locked"));
  Look("themes");
  Tap("Close");
  Until("GameplayPanel");

  // Sounds made so far are taken out first, so that the later check sees just those of the drop.
  TakeSounds();
  Drive("drop 0 0 0");
  Wait(0.5);
  EXPECT_THAT(TakeSounds(), testing::Contains("MatchSFX_Bubble"));
}

// A theme that this build lacks, chosen on another build, is the default here: in the list as on the play screen.
TEST_F(Themes, OneThatThisBuildLacksStandsForTheDefault) {
  Continue(ClassicGame(BoardOf({"#", ".#######"}), {kSingle, kSingle}));
  SetDb("usedMatchVFX", "Neon");
  Tap("GameplayPanel/Theme");
  Until("VFXSelectPanel");
  EXPECT_TRUE(IsVisible("Default/Check"));
  // Default must count as the theme in use, so it shows its check and offers no button to choose
  // it.
  EXPECT_FALSE(IsVisible("Default/Use"));
}

using AdBreak = ScreensTest;

// The break pays its pot for an ad that ran: one that the interval holds back shows no ad and pays nothing.
TEST_F(AdBreak, PaysTheRevivePotOnlyForAnAdThatTheIntervalLetsThrough) {
  Launch();
  SetDb("focusADCoin", 40);
  // The cast to a reference throws if another kind of ad is provided, so the test cannot run on
  // without its interval.
  auto& ads = dynamic_cast<shell::InterstitialAdProxy&>(Provided<services::IInterstitialAd>());
  // With an interval of 2, the first break is held back and the second shows its ad.
  ads.interADInterval = 2;
  int adsShown = 0;
  // Declared after the counter that its callback refers to, so it is destroyed before it.
  const Subscription counting = ads.OnClosed().Subscribe([&] { ++adsShown; });

  Open("AdBreakPanel", false);
  Wait(0.75);
  Look("ad-break");
  Until("HomePanel");
  Wait(3);
  EXPECT_EQ(Top(), "HomePanel") << "no coins pop up for the ad that the interval held back";
  EXPECT_EQ(adsShown, 0);
  EXPECT_EQ(Db("focusADCoin"), 40);

  Open("AdBreakPanel", false);
  Until("AddCoinPanel");
  // The pop-up starts from the old pot of 40 and counts up; the stored pot ends at 40 + 25 = 65.
  EXPECT_EQ(TextOf("Pot"), "40");
  Wait(0.7);
  Look("ad-coins");
  Until("HomePanel");
  EXPECT_EQ(adsShown, 1);
  EXPECT_EQ(Db("focusADCoin"), 65);
}

// A pot at the largest number counts no further on the pop-up, rather than over into negative numbers.
TEST_F(AdBreak, AFullPotCountsNoFurther) {
  const std::string full = std::to_string(std::numeric_limits<int>::max());
  Launch();
  // Adding the usual 25 to this value would overflow an int. The label is read 2.0 and 2.6 seconds
  // into the pop-up, to catch a wrong number during the count or after it.
  SetDb("focusADCoin", std::numeric_limits<int>::max());
  Open("AdBreakPanel", false);
  Until("AddCoinPanel");
  for (const double seconds : {2.0, 0.6}) {
    Wait(seconds);
    EXPECT_EQ(TextOf("Pot"), full);
  }
}

TEST_F(AdBreak, ComesOnAReturnToTheWindowOnlyWhenTheServerSwitchesItOn) {
  Launch();
  Drive("away 30");
  Wait(0.5);
  EXPECT_EQ(Top(), "HomePanel") << "switched off, a return to the window opens nothing";

  // The switch is written to the service, and the game is launched again before the return is
  // tried, so that it starts with the new value.
  platform::RealtimeClient().EmbeddedService()->Commit({{"remoteConfig/ShowBgInter", 1}});
  Relaunch();
  Drive("away 30");
  Until("AdBreakPanel");
  Until("AddCoinPanel");
  Until("HomePanel");
  EXPECT_EQ(Db("focusADCoin"), 25) << "the break pays its pot like one opened by hand";
}

// The break runs out while the settings lie over it: they must stay on top, and the coins must
// wait until they are closed.
TEST_F(AdBreak, ClosesOnlyItselfAndItsCoinsStopWithTheirPopUp) {
  Launch();
  Open("AdBreakPanel", false);
  Open("HomeSettingPanel", false);
  Wait(3);
  EXPECT_EQ(Top(), "HomeSettingPanel");
  Tap("Close");

  Until("AddCoinPanel");
  // The pop-up is closed partway through its count. Sounds up to then are discarded, so one heard
  // in the next three seconds would come from a count still running.
  Wait(0.8);
  Await(drive::FrontStack()->Pop());
  TakeSounds();
  Wait(3);
  EXPECT_THAT(TakeSounds(), testing::IsEmpty());
  EXPECT_EQ(Top(), "HomePanel");
  // The reward is stored in full even though its count was cut short.
  EXPECT_EQ(Db("focusADCoin"), 25);
}

// What is coming, the count and the reward sit on the television's glass, clear of its frame, in every language. The
// glass is the dark rectangle from (70, 194) to (470, 494) of the 640 by 600 set, counted from its top left.
class AdBreakWords : public ScreensTest, public testing::WithParamInterface<const char*> {};

TEST_P(AdBreakWords, StandOnTheTelevisionsGlass) {
  record.language = GetParam();
  Launch();
  Open("AdBreakPanel", false);
  Wait(0.75);
  const auto rectOf = [&](const std::string& path) {
    // The rectangle comes as x, y, width and height, in that order.
    const Json rect = Drive("tree {}", path).at(0)["rect"];
    return std::array{rect[0].get<double>(), rect[1].get<double>(), rect[2].get<double>(), rect[3].get<double>()};
  };
  const auto [x, y, width, height] = rectOf("Television/Set");
  const double left = x + width * 70 / 640, right = x + width * 470 / 640;
  // The glass is given from the top of the set but y grows upwards, so both edges are turned over:
  // 194 from the top is 406 of 600 up, and 494 is 106 up. Scaling by the measured size keeps this
  // true at any size of the set.
  const double top = y + height * (600 - 194) / 600, bottom = y + height * (600 - 494) / 600;
  for (const char* text : {"Screen/Coming", "Screen/Count", "Screen/Reward"}) {
    SCOPED_TRACE(text);
    const auto [textX, textY, textWidth, textHeight] = rectOf(text);
    EXPECT_GE(textX, left);
    EXPECT_LE(textX + textWidth, right);
    EXPECT_GE(textY, bottom);
    EXPECT_LE(textY + textHeight, top);
  }
}

// With no name function given, the tests are numbered by position: 0 for EN, 1 for DE and 2 for
// AR.
INSTANTIATE_TEST_SUITE_P(InEnglishGermanAndArabic, AdBreakWords, testing::Values("EN", "DE", "AR"));

}  // namespace
}  // namespace zembrel::test
