#include <gmock/gmock.h>

#include "engine/host/data_folder.h"
#include "progress_fixture.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/play/saved_game.h"
#include "puzzle/rules/temp_runtime_date.h"
#include "support/unwritable_folder.h"

namespace zembrel::puzzle {
namespace {

using social::Counter;
using social::Peak;
using testing::ElementsAre;
using testing::IsEmpty;

class TurnFlowTest : public test::ProgressTest {
 protected:
  void WinDailyLevel() {
    Drive("drop 0 0 0");
    Drive("drop 2 0 1");
    Until("AdventureOverPanel");
  }
};

TEST_F(TurnFlowTest, AComboIsOfferedAsTheHighestWhenItEndsAndNotBefore) {
  Game game = ClassicGame(test::BoardOf({".#######"}), {kSingle, kSingle, kSingle});
  game.gameData.combo = 7;
  game.gameData.noCombo = 2;
  Play(game);
  Drive("drop 0 0 0");
  Drive("drop 1 5 5");
  Drive("drop 2 6 6");
  Wait(1);
  EXPECT_THAT(progress->combos, IsEmpty()) << "a clear starts the count of misses again";
  Playing().gameData.noCombo = 2;
  Playing().tray[0] = FilledSlot(kSingle, "blue");
  Drive("drop 0 4 4");
  Wait(1);
  EXPECT_THAT(progress->combos, ElementsAre(8));
}

// The save after the third miss no longer holds the combo: a kill between that save and the record would lose it.
TEST_F(TurnFlowTest, AnEndedComboIsHandedOverBeforeTheSaveThatDropsIt) {
  Game game = ClassicGame(test::BoardOf({"#"}), {kSingle, kSingle});
  game.gameData.combo = 9;
  game.gameData.noCombo = 2;
  Play(game);
  The<GameSession>()->SavingStatus();
  std::optional<int> comboOnDisk;
  progress->beforeCombo = [&] {
    // What a kill now would leave, at worst: all that is queued for the disk is written.
    Shared<DataFolder>().WaitUntilIdle();
    const std::optional<Game> saved = RestoreGame(OnDisk(), 0);
    if (saved) comboOnDisk = saved->gameData.combo;
  };
  EXPECT_EQ(Drive("drop 0 5 5")["combo"], -1);
  EXPECT_THAT(progress->combos, ElementsAre(9));
  EXPECT_EQ(comboOnDisk, 9) << "the save that drops the combo went first";
}

// Parameter: whether the level is won at the first attempt.
class DailyWinTest : public TurnFlowTest, public testing::WithParamInterface<bool> {};

TEST_P(DailyWinTest, AWinIsCreditedOnceInEveryCounter) {
  PlayDailyLevel(GetParam());
  WinDailyLevel();
  Wait(2);
  EXPECT_EQ(Added(Counter::AdventureWins), 1);
  EXPECT_EQ(Added(Counter::WinningStreak), 1);
  EXPECT_EQ(Added(Counter::FirstTryWins), GetParam() ? 1 : 0);
  EXPECT_EQ(progress->weeklyPoints, 1);
  EXPECT_THAT(Raised(Peak::AdventureLevel), ElementsAre(1));
  EXPECT_THAT(Raised(Peak::TotalScore), ElementsAre(1000));
  EXPECT_THAT(Raised(Peak::BestScore), IsEmpty());
  EXPECT_EQ(Added(Counter::Coins), 0);
  EXPECT_EQ(Dao().completes.at(60), 1);
}

INSTANTIATE_TEST_SUITE_P(Attempts, DailyWinTest, testing::Bool());

// What a kill leaves as the win goes to the service: the save that takes the level out, with the day's win, and notes
// the win as one to send. Were the level still saved, it would come back to be won, and counted, again.
TEST_F(TurnFlowTest, ADailyWinIsOnTheDiskAndNotedAsOneToSendBeforeTheServiceHearsOfIt) {
  PlayDailyLevel(true);
  const std::string uid = Uid();
  std::optional<shell::SaveRecord> atTheWrite;
  progress->beforeDailyWin = [&] {
    Shared<DataFolder>().WaitUntilIdle();
    atTheWrite = OnDisk();
  };
  WinDailyLevel();
  ASSERT_TRUE(atTheWrite.has_value()) << "the win was not counted";
  EXPECT_FALSE(RestoreGame(*atTheWrite, 7).has_value()) << "the level was still saved";
  EXPECT_EQ(atTheWrite->completes.at(60), 1);
  EXPECT_EQ(atTheWrite->adventureLevel, 1);
  ASSERT_EQ(atTheWrite->dailyWinsToSend.size(), 1) << "the win was not noted";
  const shell::DailyWinToSend& noted = atTheWrite->dailyWinsToSend.front();
  EXPECT_EQ(noted.userId, uid);
  EXPECT_EQ(std::tuple(noted.page, noted.tile, noted.day, noted.firstTry), std::tuple(0, 4, "2026-03-02", true));
  EXPECT_EQ(progress->dailyWins.at({0, 4}), "2026-03-02");
  EXPECT_TRUE(Dao().dailyWinsToSend.empty()) << "kept once its write was queued";
}

// Where the disk refuses that save, the level stays on it for a kill to bring back, and the cloud hears nothing of the
// win, nor of what it raised, until a save that the disk takes holds the win.
TEST_F(TurnFlowTest, ADailyWinWhoseSaveTheDiskRefusesGoesToTheServiceWithTheFirstSaveThatItTakes) {
  PlayDailyLevel(true);
  {
    const test::UnwritableFolder full(Shared<DataFolder>().Path());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    WinDailyLevel();
    Wait(2);
    EXPECT_TRUE(progress->dailyWins.empty()) << "sent before its save";
    EXPECT_EQ(Added(Counter::AdventureWins), 0);
    EXPECT_THAT(Raised(Peak::AdventureLevel), IsEmpty());
    EXPECT_THAT(Raised(Peak::TotalScore), IsEmpty());
    EXPECT_TRUE(RestoreGame(OnDisk(), 7).has_value()) << "what a kill would bring back";
    EXPECT_EQ(Dao().dailyWinsToSend.size(), 1);
    EXPECT_EQ(Shared<TempRuntimeDate>().adventurePixelInfo.index, 6) << "this device's place, with the win's tiles";
    // As a reload of the account asks.
    SendDailyWinLeftUnsent();
    Wait(1);
    EXPECT_TRUE(progress->dailyWins.empty()) << "sent by a reload before its save";
  }
  TakeLog(LogLevel::Error);
  Dao().Save();
  Wait(1);
  EXPECT_EQ(progress->dailyWins.at({0, 4}), "2026-03-02");
  EXPECT_EQ(Added(Counter::AdventureWins), 1);
  EXPECT_EQ(Added(Counter::FirstTryWins), 1);
  EXPECT_THAT(Raised(Peak::AdventureLevel), ElementsAre(1));
  EXPECT_THAT(Raised(Peak::TotalScore), ElementsAre(1000));
  EXPECT_TRUE(Dao().dailyWinsToSend.empty());
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_FALSE(RestoreGame(OnDisk(), 7).has_value());
  EXPECT_TRUE(OnDisk().dailyWinsToSend.empty()) << "forgotten once sent";
}

TEST_F(TurnFlowTest, AWinAfterTheYearHasTurnedCountsOnNoDayOfTheNewCalendar) {
  progress->localNow = DateTime::Local(2027, 1, 1, 0, 5);
  PlayDailyLevel(true);
  Dao().completes.assign(shell::kDaysInCompletes, 0);
  WinDailyLevel();
  EXPECT_EQ(Dao().completes.at(60), 0);
  EXPECT_EQ(Added(Counter::AdventureWins), 1) << "the win itself still counts";
}

}  // namespace
}  // namespace zembrel::puzzle
