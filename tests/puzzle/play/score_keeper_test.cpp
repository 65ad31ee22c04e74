#include <gmock/gmock.h>

#include "engine/canvas/text.h"
#include "progress_fixture.h"

namespace zembrel::puzzle {
namespace {

using social::Peak;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Truly;

class ScoreKeeperTest : public test::ProgressTest {};

// The player's best is 5000. A drop of a single block scores one point.
TEST_F(ScoreKeeperTest, OnlyAScoreAboveTheBestIsRaisedAndEachNewHeightOnce) {
  struct Case {
    int score;
    std::vector<std::int64_t> afterOpening;
    std::vector<std::int64_t> afterTwoDrops;
  };
  for (const auto& [score, afterOpening, afterTwoDrops] : std::vector<Case>{
           {4990, {}, {}},
           {4999, {}, {5001}},
           {5000, {}, {5001, 5002}},
           // Saved with a bonus that had not yet been announced.
           {5005, {5005}, {5005, 5006, 5007}},
       }) {
    SCOPED_TRACE(score);
    RestartWorld();
    progress = std::make_shared<test::FakeProgress>();
    Game game = ClassicGame(test::BoardOf({"#"}), {kSingle, kSingle, kSingle});
    game.gameData.normalScore = score;
    Play(game);
    EXPECT_EQ(Raised(Peak::BestScore), afterOpening);
    Drive("drop 0 5 5");
    Drive("drop 1 6 6");
    Wait(1);
    EXPECT_EQ(Raised(Peak::BestScore), afterTwoDrops);
    EXPECT_EQ(Dao().classicBestScore, std::max(score + 2, 5000));
  }
}

// A drop that clears the bottom row scores 11 points, counted up from the score shown over a few frames. The best
// label stands at the best it had until the count passes it, then follows the count, and never goes back.
TEST_F(ScoreKeeperTest, TheBestLabelFollowsARecordsCountOnlyOnceItIsPassed) {
  for (const int score : {4995, 4999, 5005}) {
    SCOPED_TRACE(score);
    RestartWorld();
    Game game = ClassicGame(test::BoardOf({"#.......", ".#######"}), {kSingle, kSingle, kSingle});
    game.gameData.normalScore = score;
    Play(game);
    const auto label = [this](const std::string& name) {
      return std::stoi(Drive("tree GameplayPanel/{}", name).at(0)["text"].get<std::string>());
    };
    const int best = std::max(score, 5000);
    ASSERT_EQ(label("BestScore"), best);
    Drive("drop 0 0 0");
    std::vector<std::pair<int, int>> shown;  // (score, best) frame by frame
    for (int frame = 0; frame < 40; ++frame) {
      shown.emplace_back(label("Score"), label("BestScore"));
      Frames();
    }
    EXPECT_THAT(
        shown,
        Each(Truly([best](const std::pair<int, int>& frame) { return frame.second == std::max(frame.first, best); })));
    EXPECT_EQ(shown.back(), std::pair(score + 11, score + 11));
    EXPECT_EQ(Dao().classicBestScore, score + 11);
  }
}

// A score that has beaten the best keeps the record's colour for the rest of its game, which goes on after a restart;
// one that another device has overtaken since is no record. The first game, whose record beat a best of 0, showed no
// banner and stays white.
TEST_F(ScoreKeeperTest, AContinuedRecordKeepsItsColour) {
  struct Case {
    int score;
    int playCount;
    int best;
    const char* colour;
  };
  for (const auto& [score, playCount, best, colour] : {
           // First, as the account's best is kept from each case to the next.
           Case{120, 0, 120, "#ffffff"},
           Case{5005, 6, 5000, "#99ff99"},
           Case{4990, 6, 5000, "#ffffff"},
       }) {
    SCOPED_TRACE(score);
    RestartWorld();
    record.classicPlayCount = playCount;
    record.classicBestScore = best;
    Game game = ClassicGame(test::BoardOf({"#"}), {kSingle, kSingle, kSingle});
    game.gameData.normalScore = score;
    game.classicData->newRecord = true;
    // Saved as the restart finds it: a player of no finished game goes straight into it.
    StoreGame(game, record);
    Play(game);
    EXPECT_EQ(Find("GameplayPanel/Score")->Get<Text>()->GetColor().ToHex(), colour);
    EXPECT_EQ(Playing().gameData.normalScore, score);
  }
}

TEST_F(ScoreKeeperTest, ADailyLevelRaisesNoBestScore) {
  PlayDailyLevel(false);
  Dao().classicBestScore = 0;
  Drive("drop 0 5 5");
  Wait(1);
  EXPECT_THAT(Raised(Peak::BestScore), IsEmpty());
  EXPECT_EQ(Dao().classicBestScore, 0);
}

}  // namespace
}  // namespace zembrel::puzzle
