#include <gmock/gmock.h>

#include "platform/database.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/rules/daily_level.h"
#include "support/journey/play_test.h"

namespace zembrel::puzzle {
namespace {

// Parameter: whether the level is a gem level. Either is won by clearing its two rows with single blocks.
class DailyJourney : public test::PlayTest, public testing::WithParamInterface<bool> {
 protected:
  // From that place in the pictures, which a test that counts the tiles puts on the record too: a win's write adds its
  // tiles to the place that the service holds.
  void OpenLevel(int id, int fromTile = 4) {
    LevelInfo level;
    for (int x = 1; x < kBoardSize; ++x) {
      for (int y : {0, 1}) {
        const bool isGem = GetParam() && x == 4;
        level.board.push_back({{x, y}, isGem ? "" : "green", isGem ? "pink" : ""});
      }
    }
    level.board.push_back({{7, 7}, "green", ""});
    level.pawn = {"S_1_D_1", "S_1_D_1", "S_1_D_1"};
    level.target = {GetParam() ? std::pair("pink", 2) : std::pair("score", 20)};
    OpenDailyLevel(level, true, id);
    Shared<TempRuntimeDate>().adventurePixelInfo.index = fromTile;
    // Without gems of their own, the pieces collect only what the board holds.
    for (BottomMatrixData& slot : Playing().tray) slot.gemType.clear();
  }

  void Win(int fromTile = 4) {
    OpenLevel(7, fromTile);
    Drive("drop 0 0 0");
    Drive("drop 2 0 1");
    Until("AdventureOverPanel");
  }

  // The counts of wins that the save record has no copy of.
  std::vector<std::string> CloudOnlyCounts() {
    const std::string uid = Uid();
    return {"users/" + uid + "/winningStreak", "users/" + uid + "/firstTryWin", "userStats/" + uid + "/firstTryWins",
            "userStats/" + uid + "/level", "weeklyUserLeaderboard/user/" + uid + "/data/2026-10/weeklyScore"};
  }
  void ExpectCloudOnlyCounts(int wins) {
    Drive("sync");
    for (const std::string& path : CloudOnlyCounts()) EXPECT_EQ(Drive("db {}", path), wins) << path;
  }

  // Opens the level again as OpenLevel does, for the game that the save holds, without waiting for its intro.
  void ReopenLevel(int id = 7) {
    TempRuntimeDate& chosen = Shared<TempRuntimeDate>();
    chosen.isAdventure = true;
    chosen.isGemMode = GetParam();
    chosen.adventureLevelId = id;
    chosen.currYearMonthDay = {2026, 3, 2};
    chosen.daysFromCurrYear = 61;
    chosen.adventurePixelInfo = {4, 100};
    drive::FrontStack()->PushAsync("GameplayPanel").Forget();
    Until("GameplayPanel");
  }

  std::string Progress() const { return TextOf(GetParam() ? "GemCounters" : "LeftScore/Current"); }
};

TEST_P(DailyJourney, AWinWithTheLastPieceIsCreditedOnceAndDealsNoMore) {
  Launch();
  AsAnotherDevice({{"users/" + Uid() + "/tileIndex", 4}});
  Dao().completes.resize(3);
  OpenLevel(7);
  Drive("drop 0 0 0");
  Drive("drop 1 3 5");
  Drive("drop 2 0 1");
  EXPECT_EQ(Dao().adventureLevel, 1) << "credited before the celebration";
  Wait(0.9);
  EXPECT_TRUE(Playing().IsTrayEmpty());
  EXPECT_TRUE(Playing().gameData.isEnd);

  Until("AdventureOverPanel");
  EXPECT_EQ(Shared<TempRuntimeDate>().toGemModeOver, GetParam());
  EXPECT_EQ(Shared<TempRuntimeDate>().adventurePixelInfo.index, 6);
  EXPECT_EQ(Db("tileIndex"), 6);
  EXPECT_EQ(Db("adventureLevel"), 1);
  EXPECT_EQ(Db("totalScore"), 1000);
  EXPECT_EQ(Db("winningStreak"), 1);
  EXPECT_EQ(Db("complete"), R"({"60":1})");
  EXPECT_EQ(Dao().gemCollectCount, GetParam() ? 2 : 0);
  EXPECT_FALSE(Dao().mainMatrixData);
}

TEST_P(DailyJourney, QuittingDuringTheCelebrationCostsNothingOfTheWin) {
  Launch();
  AsAnotherDevice({{"users/" + Uid() + "/tileIndex", 4}});
  OpenLevel(7);
  Drive("drop 0 0 0");
  Drive("drop 2 0 1");
  Relaunch();
  EXPECT_EQ(Dao().adventureLevel, 1);
  EXPECT_FALSE(Dao().mainMatrixData);
  EXPECT_EQ(Db("tileIndex"), 6);
  ExpectCloudOnlyCounts(1);
}

TEST_P(DailyJourney, AWinCountsInFullIfTheRunEndsInThatFrameOrOnAStalledLink) {
  Launch();
  OpenLevel(7);
  RecordDailyWin(Playing()).Forget();
  Relaunch();
  ExpectCloudOnlyCounts(1);

  Drive("net stall");
  Win(6);
  Relaunch();
  ExpectCloudOnlyCounts(2);

  // Stalled from the start, the link answers no read at all.
  RestartWorld();
  Drive("net stall");
  Start("HomePanel");
  Win(8);
  Relaunch();
  ExpectCloudOnlyCounts(3);
  EXPECT_EQ(Db("adventureLevel"), 3);
  EXPECT_EQ(Db("totalScore"), 3000);
  EXPECT_EQ(Db("complete"), R"({"60":3})");
}

TEST_P(DailyJourney, AWinOfflineTakesNothingFromWhatAnotherDeviceHasWonMeanwhile) {
  Launch();
  Drive("net down");
  const std::string player = "users/" + Uid();
  AsAnotherDevice({{player + "/totalScore", 9000}, {player + "/adventureLevel", 9}, {player + "/gem", 40}});
  for (const std::string& path : CloudOnlyCounts()) AsAnotherDevice({{path, 9}});
  Win();

  Drive("net up");
  ExpectCloudOnlyCounts(10);
  EXPECT_EQ(Db("totalScore"), 9000);
  EXPECT_EQ(Db("adventureLevel"), 9);
  EXPECT_EQ(Db("gem"), 40);
}

// Another device of the account has won from the place in the pictures that this one plays from (4) while this one was
// offline. Where that was this level, of the same day, this win is that one, and counts in none of the cloud's counts,
// as its tiles count in no place; this device then shows the streak as the cloud holds it, and reports no refusal.
// Where it was the level of another day, this win is one of its own, and counts, with its tiles.
TEST_P(DailyJourney, AWinOfflineFromAPlaceThatAnotherDeviceHasWonFromCountsOnlyForAnotherDay) {
  const struct {
    const char* name;
    const char* dayWonElsewhere;
    bool counts;
  } cases[] = {{"another day's level", "2026-03-01", true}, {"the same level", "2026-03-02", false}};
  Launch();
  for (const auto& [name, dayWonElsewhere, counts] : cases) {
    SCOPED_TRACE(name);
    Drive("net down");
    AsAnotherDevice({{"users/" + Uid() + "/tileIndex", 6}, {"users/" + Uid() + "/dailyWins/0/4", dayWonElsewhere}});
    for (const std::string& path : CloudOnlyCounts()) AsAnotherDevice({{path, 4}});
    Win();

    Drive("net up");
    ExpectCloudOnlyCounts(counts ? 5 : 4);
    EXPECT_EQ(Db("tileIndex"), counts ? 8 : 6);
    if (!counts) RunUntil([&] { return Dao().winningStreak.Get() == 4; });
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Not(testing::Contains(testing::HasSubstr("refused"))));
  }
}

// The win adds to what another device has won meanwhile, whether this one hears of it while it runs or as it takes the
// account back. Sent as this device's own totals, it would otherwise be too low to be stored, and be lost.
TEST_P(DailyJourney, AWinAddsToWhatAnotherDeviceHasWonMeanwhile) {
  const struct {
    const char* name;
    bool takenBack;
    int wins;  // the other device's, which also keep the cloud above what this one's earlier case left
  } cases[] = {{"the account kept", false, 9}, {"the account taken and taken back", true, 20}};
  for (const auto& [name, takenBack, wins] : cases) {
    SCOPED_TRACE(name);
    RestartWorld();
    Launch();
    const std::string player = "users/" + Uid();
    if (takenBack) AsAnotherDevice({{player + "/lastConnectedDevice", "tablet"}});
    AsAnotherDevice(
        {{player + "/totalScore", wins * 1000}, {player + "/adventureLevel", wins}, {player + "/gem", wins * 4}});
    if (takenBack) {
      Until("OkCancelPanel");
      Tap("Buttons/OK");
      Until("HomePanel");
    }
    Drive("sync");
    Win();

    Drive("sync");
    EXPECT_EQ(Db("totalScore"), (wins + 1) * 1000);
    EXPECT_EQ(Db("adventureLevel"), wins + 1);
    EXPECT_EQ(Db("gem"), wins * 4 + (GetParam() ? 2 : 0));
    EXPECT_EQ(Drive("db usersLeaderboard/{}/totalScore", Uid()), (wins + 1) * 1000);
    EXPECT_EQ(Dao().totalScore, (wins + 1) * 1000);
    EXPECT_EQ(Dao().adventureLevel, wins + 1);
  }
}

TEST_P(DailyJourney, AWinOfflineOnALostSaveTakesNothingFromTheCloud) {
  record.totalScore = 50'000;
  record.adventureLevel = 20;
  record.completes = {0, 4};
  Launch();
  Drive("sync");
  RestartWorld();
  record.totalScore = record.adventureLevel = 0;
  record.completes.clear();
  Drive("net down");
  Launch();
  Win();

  Drive("net up");
  RunUntil([&] { return platform::RealtimeClient().IsConnected(); });
  Wait(1);
  EXPECT_EQ(Db("totalScore"), 51'000);
  EXPECT_EQ(Db("adventureLevel"), 21);
  EXPECT_EQ(Db("complete"), R"({"1":4,"60":1})");
}

TEST_P(DailyJourney, ARunOverNewYearsMidnightLeavesLastYearsWinsBehind) {
  record.completes = {0, 4};
  Launch();
  Shared<VirtualClock>().SetNow(DateTime::Utc(2027, 1, 1).TimePoint());
  Win();
  EXPECT_EQ(Dao().adventureLevel, 1);
  Relaunch();
  EXPECT_THAT(Dao().completes, testing::Each(0));
  EXPECT_EQ(Db("complete"), "{}");
}

// While the clock is a year ahead, that year starts with no win and the cloud's list is counted as its own; put right,
// the clock finds the year's wins again, and the cloud has them back.
TEST_P(DailyJourney, AClockSetAYearAheadAndPutRightKeepsTheYearsWins) {
  record.completes = {0, 4};
  Launch();
  Drive("sync");
  const DateTime now = DateTime::Utc(Time::Now());
  Shared<VirtualClock>().SetNow(now.AddYears(1).TimePoint());
  Relaunch();
  Drive("sync");
  EXPECT_THAT(Dao().completes, testing::Each(0));
  EXPECT_EQ(Db("complete"), "{}");

  Shared<VirtualClock>().SetNow(now.AddDays(1).TimePoint());
  Relaunch();
  Drive("sync");
  EXPECT_EQ(Dao().completes.at(1), 4);
  EXPECT_EQ(Db("complete"), R"({"1":4})");

  // The cloud's list is this year's again: the next year finds none of its wins there.
  Shared<VirtualClock>().SetNow(now.AddYears(1).AddDays(2).TimePoint());
  Relaunch();
  Drive("sync");
  EXPECT_THAT(Dao().completes, testing::Each(0));
  EXPECT_EQ(Db("complete"), "{}");
}

// A day won while the clock was a year ahead is that year's alone: put right, the clock counts it in neither list of
// this year, and it comes back, once, when that year comes.
TEST_P(DailyJourney, ADayWonOnAClockAYearAheadCountsInThatYearAlone) {
  record.completes = {0, 4};
  Launch();
  Drive("sync");
  const DateTime now = DateTime::Utc(Time::Now());
  Shared<VirtualClock>().SetNow(now.AddYears(1).TimePoint());
  Relaunch();
  OpenLevel(7);
  Shared<TempRuntimeDate>().currYearMonthDay.year += 1;
  Drive("drop 0 0 0");
  Drive("drop 2 0 1");
  Until("AdventureOverPanel");
  Drive("sync");
  EXPECT_EQ(Db("complete"), R"({"60":1})");

  Shared<VirtualClock>().SetNow(now.AddDays(1).TimePoint());
  Relaunch();
  Drive("sync");
  EXPECT_EQ(Dao().completes.at(1), 4);
  EXPECT_EQ(Dao().completes.at(60), 0);
  EXPECT_EQ(Db("complete"), R"({"60":1})");

  Shared<VirtualClock>().SetNow(now.AddYears(1).AddDays(2).TimePoint());
  Relaunch();
  Drive("sync");
  EXPECT_EQ(Dao().completes.at(1), 0);
  EXPECT_EQ(Dao().completes.at(60), 1);
  EXPECT_EQ(Db("complete"), R"({"60":1})");
}

TEST_P(DailyJourney, ALossEndsTheStreak) {
  Launch();
  Dao().winningStreak.Set(3);
  OpenLevel(7);
  RunOutOfSpace();
  EXPECT_TRUE(IsVisible("ReviveOffer/Window"));

  Until("AdventureOverPanel");
  EXPECT_EQ(Db("winningStreak"), 0);
  EXPECT_EQ(Dao().adventureLevel, 0);
  EXPECT_EQ(Dao().classicPlayCount, 6);
}

// A level in which nothing fits is lost, though the player goes home before its result: the loss ends the streak as a
// refused revive would. A level that still goes on when it is given up keeps the streak.
TEST_P(DailyJourney, ALevelLostUnderTheSettingsEndsTheStreakWhenTheyLeaveForHome) {
  for (const bool lost : {true, false}) {
    SCOPED_TRACE(lost ? "lost" : "still going");
    RestartWorld();
    Launch();
    OpenLevel(7);
    // Saved as a kill during its revive offer leaves it, and opened again with the settings over its intro.
    Game game = Playing();
    game.board = lost ? test::CrowdedBoard() : test::BoardOf({"#"});
    game.tray = {FilledSlot(kDomino, "blue"), EmptySlot(), EmptySlot()};
    StoreGame(game, Dao());
    Dao().Save();
    Relaunch();
    Dao().winningStreak.Set(3);
    ReopenLevel();
    Drive("push SettingPanel");
    Wait(10);
    EXPECT_FALSE(IsVisible("ReviveOffer/Window"));
    Tap("BackHome");
    Wait(5);
    Drive("sync");
    EXPECT_EQ(Top(), "HomePanel");
    EXPECT_EQ(Dao().winningStreak.Get(), lost ? 0 : 3);
    if (lost) EXPECT_EQ(Db("winningStreak"), 0);
    EXPECT_FALSE(Dao().mainMatrixData) << "the level given up does not open again";
  }
}

// A level lost as the app is closed, during its revive offer, comes back to that offer when it is opened again. Any
// other game takes its place in the save, and its loss then ends the streak and spends its try, as the refused offer
// would have. The try spent is only that of a level of today, as the pictures offer: a calendar level of another day
// takes none of the places kept for them. A level left by Back on a live board was not lost.
TEST_P(DailyJourney, ALevelLostAsTheAppClosesIsRecordedWhenAnotherGameTakesItsPlace) {
  enum class Next { SameLevel, OtherLevel, Classic };
  struct Case {
    const char* name;
    int day;  // Of March 2026; the 2nd is today.
    bool isLost;
    Next next;
    bool isRecorded;
    bool spendsTry;
  };
  const Case cases[] = {
      {"same level", 2, true, Next::SameLevel, false, false},
      {"other level", 2, true, Next::OtherLevel, true, true},
      {"classic", 2, true, Next::Classic, true, true},
      {"calendar level", 1, true, Next::OtherLevel, true, false},
      {"left live", 2, false, Next::OtherLevel, false, false},
  };
  for (int step = 10; const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The device keeps the tries spent in the cases before.
    const int id = DailySeed(DayNumber(2026, 3, c.day), step++);
    RestartWorld();
    Launch();
    OpenLevel(id);
    if (c.isLost) {
      RunOutOfSpace();
      ASSERT_TRUE(IsVisible("ReviveOffer/Window"));
    } else {
      Drive("drop 0 0 0");
      Wait(3);
      Tap("GameplayPanel/Back");
      Until("DailyChallengePixelPanel");
    }
    AsAnotherDevice({{"users/" + Uid() + "/winningStreak", 3}});
    Relaunch();
    ASSERT_EQ(Dao().winningStreak.Get(), 3);
    ASSERT_TRUE(IsFirstTry(id));

    if (c.next == Next::SameLevel) {
      ReopenLevel(id);
    } else if (c.next == Next::OtherLevel) {
      OpenLevel(20);
    } else {
      OpenPlayScreen();
    }
    Wait(2);
    EXPECT_EQ(IsVisible("ReviveOffer/Window"), c.next == Next::SameLevel);
    Drive("sync");
    EXPECT_EQ(Dao().winningStreak.Get(), c.isRecorded ? 0 : 3);
    EXPECT_EQ(Db("winningStreak"), c.isRecorded ? 0 : 3);
    EXPECT_EQ(IsFirstTry(id), !c.spendsTry);
  }
}

TEST_P(DailyJourney, ALevelThatIsLeftContinuesButAnotherStartsAfresh) {
  Launch();
  OpenLevel(7);
  Drive("drop 0 0 0");
  Wait(3);
  EXPECT_EQ(Progress(), GetParam() ? "1" : "11");
  const test::Json left = Drive("board");

  Tap("GameplayPanel/Back");
  Until("DailyChallengePixelPanel");
  Relaunch();
  OpenLevel(7);
  EXPECT_EQ(Drive("board"), left);
  EXPECT_EQ(Progress(), GetParam() ? "1" : "11");

  Relaunch();
  OpenLevel(8);
  EXPECT_EQ(Progress(), GetParam() ? "2" : "0");
}

INSTANTIATE_TEST_SUITE_P(Levels, DailyJourney, testing::Bool(),
                         [](const auto& info) { return info.param ? "Gem" : "Score"; });

}  // namespace
}  // namespace zembrel::puzzle
