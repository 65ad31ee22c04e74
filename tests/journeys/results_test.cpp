/*
 * Checks the screens that follow a finished game: the classic result with its rating dialog, and
 * the adventure result for score and gem levels. Classic losses go through a real play screen,
 * while adventure results are opened straight from values put in Runtime(), which must therefore
 * be set before the panel opens. The tests then wait for the panel's timed entrance before they
 * read its texts, tap its buttons or take a picture.
 */
#include "screens/links.h"
#include "screens/results/classic_over_panel.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

using puzzle::Dao;
using testing::ElementsAre;

TEST(CountUp, TakesMoreEqualStepsForALargerScore) {
  // Each step adds the score divided by the number of steps, rounded down: 100 over 12 steps adds
  // 8 a time and ends at 96, short of the score, and 5 over 6 steps adds 0.
  EXPECT_THAT(screens::CountUpSteps(0), testing::IsEmpty());
  EXPECT_THAT(screens::CountUpSteps(5), ElementsAre(0, 0, 0, 0, 0, 0));
  EXPECT_THAT(screens::CountUpSteps(100), ElementsAre(8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96));
  EXPECT_EQ(screens::CountUpSteps(1234).size(), 18);
}

class ClassicResult : public ScreensTest {
 public:
  void LoseWith(int score) {
    OpenPlayScreen();
    Lose(score);
    RunUntil([&] { return Top() == "ClassicOverPanel"; });
  }
};

TEST_F(ClassicResult, ShowsALossWithoutAndWithARecord) {
  Launch();
  LoseWith(1234);
  // The button comes in late, so a tap at this point would find nothing.
  EXPECT_FALSE(IsVisible("Continue"));
  Wait(1.5);
  EXPECT_EQ(TextOf("GameOver/Card/Score"), "1234");
  EXPECT_EQ(TextOf("Best/Value"), "5000");
  EXPECT_FALSE(IsVisible("NewBest"));
  Look("classic-over");
  Tap("Continue");
  Until("HomePanel");

  // 6120 beats the best of 5000 shown above, so the record view takes the place of the game over
  // card.
  LoseWith(6120);
  Wait(2.2);
  EXPECT_EQ(TextOf("Record"), "6120");
  EXPECT_FALSE(IsVisible("GameOver"));
  Look("classic-best");
  Relaunch();
  EXPECT_EQ(Top(), "HomePanel");
}

TEST_F(ClassicResult, AsksForARatingOnceAfterTheFifthGame) {
  // The loss below makes this the fifth game.
  record.classicPlayCount = 4;
  Launch();
  Shared<screens::Links>().iOSURL = "https://store.test/zembrel";
  LoseWith(100);
  Wait(1.3);
  TryTap("Continue");
  Until("RateUsPanel");
  Wait(1);
  Tap("Star5");
  Wait(0.5);
  Look("rate-us");
  Tap("OK");
  EXPECT_THAT(Shared<VirtualDesktop>().openedLinks, ElementsAre("https://store.test/zembrel"));
  Tap("Continue");
  Until("HomePanel");

  // The count is still 5 here, so only the memory of having asked keeps the dialog away.
  ASSERT_EQ(Dao().classicPlayCount, 5);
  Open("ClassicOverPanel");
  Wait(2.5);
  EXPECT_EQ(Top(), "ClassicOverPanel");
}

TEST_F(ClassicResult, LeftEarlyItStillFreesTheInputAndNeverAsksAgain) {
  record.classicPlayCount = 5;
  Launch();
  Open("ClassicOverPanel");
  Wait(0.2);
  // The panel goes after 0.2 seconds, in the middle of its entrance. Emptying the sounds next
  // means that any heard later come from steps that outlived it.
  Await(drive::FrontStack()->Pop());
  TakeSounds();
  Wait(2);
  EXPECT_THAT(TakeSounds(), testing::IsEmpty());
  EXPECT_EQ(Settings().GetInt("RateUs"), 1);
  Tap("StartPage/Settings");
  Until("HomeSettingPanel");
}

TEST_F(ClassicResult, FewerThanFiveStarsOpenNothingAndCloseOnlyTheDialog) {
  Launch();
  Shared<screens::Links>().iOSURL = "https://store.test/zembrel";
  Open("RateUsPanel", false);
  Wait(1);
  Tap("Star5");
  // The lower star takes back the fifth, so OK is pressed with four.
  Tap("Star4");
  EXPECT_FALSE(IsVisible("Star5/Filled"));
  Tap("OK");
  // A second press while the dialog closes must not close what lies beneath it.
  TryTap("OK");
  Wait(1);
  EXPECT_EQ(Top(), "HomePanel");
  EXPECT_THAT(Shared<VirtualDesktop>().openedLinks, testing::IsEmpty());
}

class AdventureResult : public ScreensTest {
 public:
  void Show(const std::string& button) {
    Open("AdventureOverPanel");
    UntilVisible(button);
    Wait(0.5);
  }
  void Leave() {
    Tap("Back");
    Until("HomePanel");
  }
};

TEST_F(AdventureResult, AScoreLevelIsWonAtExactlyItsTarget) {
  Launch();
  Dao().winningStreak.Set(3);
  Runtime().scoreModeData = {400};
  Runtime().normalScore = 400;
  Show("Next");
  EXPECT_EQ(TextOf("Plate"), "400");
  Look("score-won");
  Leave();

  Runtime().normalScore = 253;
  // Drops the sounds of the won result, so that the count below covers the lost one alone.
  TakeSounds();
  Show("Retry");
  EXPECT_EQ(TextOf("Bar/Current"), "253");
  EXPECT_FALSE(IsVisible("Next") || IsVisible("Streak"));
  EXPECT_EQ(std::ranges::count(TakeSounds(), "Upgrade"), 5);
  Look("score-lost");
}

// The back key leaves the result by its back arrow once that has come in, as a tap on it does.
TEST_F(AdventureResult, TheBackKeyLeavesByTheBackArrow) {
  Launch();
  Runtime().scoreModeData = {400};
  Runtime().normalScore = 253;
  Show("Retry");
  Drive("key escape");
  Until("HomePanel");
}

TEST_F(AdventureResult, AGemLevelChecksWhatWasCollectedAndCountsTheRest) {
  Launch();
  Dao().winningStreak.Set(24);
  Runtime().toGemModeOver = true;
  // The second list is what is left of each gem: -1 and 0 both count as collected and get a check,
  // while 4 is shown as a number.
  Runtime().gemModeData = {{"gem_red", "gem_blue", "gem_yellow"}, {-1, 4, 0}, {9, 9, 9}};
  Show("Retry");
  EXPECT_EQ(TextOf("Collection"), "4");
  EXPECT_EQ(headless::Matches("Check").size(), 2);
  Look("gems-lost");
  Leave();

  Runtime().gemModeData->targetGemLeft[1] = 0;
  Show("Next");
  EXPECT_EQ(headless::Matches("Check").size(), 3);
  Look("gems-won");
}

// As many kinds as a level asks for at most: every card stays on the screen, the row in its middle, lost and won.
TEST_F(AdventureResult, FiveKindsOfGemsFitOnTheScreen) {
  Launch();
  Runtime().toGemModeOver = true;
  Runtime().gemModeData = {{"gem_red", "gem_blue", "gem_yellow", "gem_green", "gem_purple"}, {0, 4, 0, 12, 0}, {}};
  for (const std::string shown : {"Retry", "Next"}) {
    Show(shown);
    double left = 1080;
    double right = 0;
    for (const Json& entry : Drive("tree Collection")) {
      // Only paths ending in an index are the cards themselves; their inner parts are passed over.
      if (!entry["path"].get<std::string>().ends_with("]")) continue;
      left = std::min(left, entry["rect"][0].get<double>());
      right = std::max(right, entry["rect"][0].get<double>() + entry["rect"][2].get<double>());
    }
    EXPECT_GE(left, 0) << shown;
    EXPECT_LE(right, 1080) << shown;
    // Equal margins on both sides: a row from 90 to 990 leaves 90 at each.
    EXPECT_NEAR(left, 1080 - right, 2) << shown;
    Look(fmt::format("gems-five-{}", shown));
    Leave();
    // Nothing is left to collect, so the second pass opens the won result.
    Runtime().gemModeData->targetGemLeft = {0, 0, 0, 0, 0};
  }
}

}  // namespace
}  // namespace zembrel::test
