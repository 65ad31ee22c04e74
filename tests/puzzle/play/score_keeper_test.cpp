#include <gmock/gmock.h>

#include "progress_fixture.h"

namespace zembrel::puzzle {
namespace {

using social::Peak;
using testing::ElementsAre;
using testing::IsEmpty;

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
