/*
 * Checks the rules that turn play into progress: counting cleared gems, deciding a win, reading a
 * level's target, easing the deal, offering a revive and raising the best score. Most tests walk a
 * table of inputs and expected results, and print the row's inputs when a check fails. The tests
 * share no state beyond the helper that builds a red and blue gem goal, so they can run in any
 * order.
 */
#include "older/goal_count.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zembrel::older {
namespace {

using ::testing::ElementsAre;

// The three lists run in parallel: index 0 is red and index 1 is blue in types, left and need.
// Need stays at 5 whatever is left, so a test can tell the two apart.
GemModeData RedAndBlue(int red, int blue) {
  return {.targetGemTypes = {"gem_red", "gem_blue"}, .targetGemLeft = {red, blue}, .targetGemNeed = {5, 5}};
}

TEST(GoalCount, AClearedBlockCountsOnlyAgainstAnOpenTargetOfItsKind) {
  struct Case {
    std::string block;
    int red, blue;
    // Index of the target that took the gem, not an amount: 0 for red, 1 for blue, and nullopt
    // when no target has that name.
    std::optional<int> counted;
    std::vector<int> leftAfter;
  };
  const Case cases[] = {
      {"gem_red", 3, 2, 0, {2, 2}},
      {"gem_blue", 3, 2, 1, {3, 1}},
      {"gem_blue", 3, 0, 1, {3, 0}},  // A target that is met stays at 0, and its gem still flies to it.
      {"gem_green", 3, 2, std::nullopt, {3, 2}},
      {"red", 3, 2, std::nullopt, {3, 2}},  // The colour of a gem is no gem.
      {"", 3, 2, std::nullopt, {3, 2}},
  };
  for (const Case& c : cases) {
    // CountGem lowers targetGemLeft in place, so a goal shared between rows would carry earlier
    // counts into later ones.
    GemModeData goal = RedAndBlue(c.red, c.blue);
    EXPECT_EQ(CountGem(goal, c.block), c.counted) << c.block;
    EXPECT_EQ(goal.targetGemLeft, c.leftAfter) << c.block;
    EXPECT_THAT(goal.targetGemNeed, ElementsAre(5, 5)) << "what a level asks for never changes";
  }
}

TEST(GoalCount, ALevelIsWonWhenEveryGemOrTheTargetScoreIsReached) {
  struct Case {
    std::optional<GemModeData> gems;
    std::optional<ScoreModeData> score;
    int normalScore;
    bool won;
  };
  // A gem goal is won when nothing is left, so an empty one is won at once, even at 0 points. A
  // score goal is won from the exact target upwards: 299 of 300 fails, 300 passes.
  const Case cases[] = {
      {RedAndBlue(0, 0), std::nullopt, 0, true},
      {RedAndBlue(0, 1), std::nullopt, 9999, false},  // A gem level counts gems, never points.
      {GemModeData{}, std::nullopt, 0, true},
      {std::nullopt, ScoreModeData{300}, 299, false},
      {std::nullopt, ScoreModeData{300}, 300, true},
      {std::nullopt, ScoreModeData{300}, 450, true},
      {std::nullopt, std::nullopt, 100000, false},  // A classic game has no target.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LevelWon(c.gems, c.score, c.normalScore), c.won) << (c.gems    ? "gems "
                                                                   : c.score ? "score "
                                                                             : "classic ")
                                                               << c.normalScore;
  }
}

TEST(GoalCount, TheDealWantsTheKindsStillOpen) {
  const GemModeData goal = RedAndBlue(0, 2);
  EXPECT_EQ(GemsLeft(goal), 2);
  EXPECT_THAT(WantedGems(goal), ElementsAre("gem_blue"));
  // Sums what was asked, 5 + 5, and so stays 10 although red is already met; GemsLeft sums what
  // remains, 0 + 2.
  EXPECT_EQ(GemsAsked(goal), 10);
  EXPECT_TRUE(WantedGems(RedAndBlue(0, 0)).empty());
}

TEST(GoalCount, ALevelsRecordGivesItsTarget) {
  // The score entry sits between the two colours to show that a gem goal skips it without leaving
  // a gap, and that the colours keep their order and gain the "gem_" prefix.
  const LevelInfo level{.target = {{"red", 4}, {std::string(kScoreTarget), 700}, {"blue", 2}}, .hasTarget = true};
  const AdventureGoal gems = GoalOf(level, true);
  // The flag alone picks the kind of goal, since this record could supply both.
  ASSERT_TRUE(gems.gems);
  EXPECT_FALSE(gems.score);
  EXPECT_THAT(gems.gems->targetGemTypes, ElementsAre("gem_red", "gem_blue"));
  EXPECT_THAT(gems.gems->targetGemLeft, ElementsAre(4, 2));
  EXPECT_THAT(gems.gems->targetGemNeed, ElementsAre(4, 2));

  const AdventureGoal score = GoalOf(level, false);
  EXPECT_FALSE(score.gems);
  ASSERT_TRUE(score.score);
  EXPECT_EQ(score.score->targetScore, 700);
  // A record without a target still yields a score goal, with target 0, rather than an empty
  // optional.
  EXPECT_EQ(GoalOf(LevelInfo{}, false).score->targetScore, 0);
}

TEST(GoalCount, EachReviveOfferAlreadyMadeEasesTheClassicDeal) {
  struct Case {
    int score, leftRevives, dealtFor;
  };
  // Each revive below 2 takes 1000 off the score, and the result stops at 0: 2500 with 1 left
  // gives 1500, with 0 left 500, while 1500 with 0 left would be -500 and gives 0.
  const Case cases[] = {
      {2500, 2, 2500}, {2500, 1, 1500}, {2500, 0, 500}, {1500, 0, 0}, {300, 1, 0}, {0, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassicDealScore(c.score, c.leftRevives), c.dealtFor) << c.score << " with " << c.leftRevives;
  }
}

TEST(GoalCount, ADeadBoardOffersAReviveWhileOneIsLeftAndAClassicScoreEarnsIt) {
  struct Case {
    bool classic;
    int score, leftRevives, played, best;
    bool offered;
  };
  const Case cases[] = {
      {false, 0, 1, 0, 0, true},  // A daily level asks for no score.
      {false, 5000, 0, 0, 0, false},
      {true, 200, 2, 10, 9000, true},  // Past the newcomer's games, 200 earns one.
      {true, 199, 2, 10, 9000, false},
      {true, 1999, 1, 2, 1000, false},  // A newcomer without a best of 2000 needs 2000.
      {true, 2000, 1, 2, 1000, true},
      {true, 300, 1, 2, 2500, true},  // A newcomer with one needs 300.
      {true, 299, 1, 2, 2500, false},
      {true, 9000, 0, 10, 100, false},
  };
  for (const Case& c : cases) {
    const GameData data{.normalScore = c.score, .leftReviveTimes = c.leftRevives};
    EXPECT_EQ(OffersRevive(data, c.classic, c.played, c.best), c.offered)
        << (c.classic ? "classic " : "daily ") << c.score << " with " << c.leftRevives << " left after " << c.played;
  }
}

TEST(GoalCount, TheFirstPassOfAnEarlierBestIsAnnouncedOnceAGame) {
  struct Case {
    // The best is the value before this score is applied, and newRecord says whether this game has
    // already passed an earlier best.
    int score, best;
    bool newRecord;
    BestScore raised;
  };
  const Case cases[] = {
      {90, 100, false, {.best = 100, .newRecord = false}},
      {100, 100, false, {.best = 100, .newRecord = false}},  // Equal is no new best.
      {101, 100, false, {.best = 101, .newRecord = true, .passed = true, .announce = true}},
      {150, 101, true, {.best = 150, .newRecord = true, .passed = true, .announce = false}},
      {10, 0, false, {.best = 10, .newRecord = true, .passed = true, .announce = false}},  // The first game ever.
      {50, 10, true, {.best = 50, .newRecord = true, .passed = true, .announce = false}},
  };
  for (const Case& c : cases) {
    // Rows 3 and 4 follow one game: 101 over 100 is announced and sets newRecord, which then keeps
    // 150 over 101 silent though it still raises the best.
    const BestScore got = RaiseBest(c.score, c.best, c.newRecord);
    EXPECT_EQ(got.best, c.raised.best) << c.score << " over " << c.best;
    EXPECT_EQ(got.newRecord, c.raised.newRecord) << c.score << " over " << c.best;
    EXPECT_EQ(got.passed, c.raised.passed) << c.score << " over " << c.best;
    EXPECT_EQ(got.announce, c.raised.announce) << c.score << " over " << c.best;
  }
}

}  // namespace
}  // namespace zembrel::older
