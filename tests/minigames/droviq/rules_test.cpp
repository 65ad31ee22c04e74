#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "headless/log_recorder.h"
#include "minigames/droviq/data/local_records.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play/goal_count.h"
#include "minigames/droviq/play/sound_names.h"
#include "minigames/droviq/timer.h"
#include "support/scoped_environment.h"

namespace zembrel::minigames::droviq {
namespace {

using testing::ElementsAre;
using testing::Pair;

// Each step on a level with two goals (three cakes, one bell) and a board of two balls.
TEST(DroviqGoals, PicksStrikesAndReturnsCountEachListAndTheLastGoalWins) {
  using From = GoalCount::From;
  using Taken = GoalCount::Taken;
  struct Step {
    std::string action;  // "take", "strike goal", "strike board" or "return"
    std::string id;
    Taken taken;
    bool completesNext;  // whether taking a cake would now win
    bool won;
  };
  GoalCount count{.goals = {{"cake", 3}, {"bell", 1}}, .board = {{"ball", 2}}};
  const std::vector<Step> steps = {
      {"take", "cake", {true, true, 2}, false, false},
      {"take", "ball", {true, false, 0}, false, false},
      // Nothing of it on the level: nothing counts.
      {"take", "fork", {}, false, false},
      {"take", "bell", {true, true, 0}, false, false},
      {"take", "cake", {true, true, 1}, true, false},
      // Back from the bar: the goal rises again.
      {"return", "cake", {}, false, false},
      // A strike on the board leaves the goals alone, even for an id the board lacks.
      {"strike board", "cake", {}, false, false},
      {"strike board", "ball", {true, false, 0}, false, false},
      {"take", "ball", {}, false, false},
      {"return", "ball", {}, false, false},
      {"strike goal", "cake", {true, true, 1}, true, false},
      {"take", "cake", {true, true, 0}, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action + " " + step.id);
    if (step.action == "return") {
      count.Return(step.id);
    } else {
      const Taken taken = step.action == "take"          ? count.Take(step.id)
                          : step.action == "strike goal" ? count.TakeFrom(From::Goals, step.id)
                                                         : count.TakeFrom(From::Board, step.id);
      EXPECT_EQ(taken, step.taken);
    }
    EXPECT_EQ(count.CompletesLevel("cake"), step.completesNext);
    EXPECT_EQ(count.Won(), step.won);
  }
  EXPECT_THAT(count.board, ElementsAre(Pair("ball", 1)));
}

ItemAttribute_Droviq Groups() {
  return ItemAttribute_Droviq::Parse(R"({"itemAttributeInfos": [
    {"rank": 0, "id": "apple", "tags": "fruit"}, {"rank": 1, "id": "pear", "tags": " fruit , round"},
    {"rank": 2, "id": "plum", "tags": "fruit"}, {"rank": 3, "id": "ball", "tags": "round"},
    {"rank": 4, "id": "car", "tags": ""}]})");
}

TEST(DroviqLevels, GroupEntriesBecomeDistinctMembersInTriplesAndSkipTheGoals) {
  struct Case {
    int count;
    std::vector<int> counts;  // of the drawn members, in draw order
  };
  // Three eligible fruit (the goal "pear" is not one of them... it is, so two are eligible).
  for (const Case& c : {Case{2, {}}, Case{3, {3}}, Case{7, {3, 3}}, Case{30, {15, 15}}}) {
    LevelInfo_Droviq level = LevelInfo_Droviq::Parse(fmt::format(
        R"({{"duration": 60, "goals": [{{"id": "pear", "count": 3}}], "board": [{{"id": "car", "count": 3}},
            {{"id": "fruit!", "count": {}}}]}})",
        c.count));
    Random random(7);
    level.RandomGroup(Groups(), random);
    const ItemList board = level.DeserializedBoard(0);
    ASSERT_EQ(board.size(), 1 + c.counts.size()) << c.count;
    EXPECT_EQ(board[0], (ItemInfo_Droviq{"car", 3}));
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_NE(board[i + 1].id, "pear");
      EXPECT_EQ(board[i + 1].count, c.counts[i]) << c.count;
    }
    if (c.counts.size() == 2) EXPECT_NE(board[1].id, board[2].id);
  }
}

TEST(DroviqLevels, TheEasierBoardIsPlayedAfterEnoughPlaysAndTheBoardWhenThereIsNone) {
  LevelInfo_Droviq level = LevelInfo_Droviq::Parse(R"({"duration": 60, "ease": 2,
      "goals": [{"id": "apple", "count": 3}], "board": [{"id": "car", "count": 9}],
      "board_easy": [{"id": "car", "count": 3}]})");
  EXPECT_EQ(level.DeserializedBoard(1)[0].count, 9);
  EXPECT_EQ(level.DeserializedBoard(2)[0].count, 3);
  LevelInfo_Droviq without = LevelInfo_Droviq::Parse(R"({"duration": 60, "ease": 1,
      "goals": [{"id": "apple", "count": 3}], "board": [{"id": "car", "count": 9}]})");
  EXPECT_EQ(without.DeserializedBoard(5)[0].count, 9);
}

TEST(DroviqLevels, DifficultySpreadsTheBoardDeltaAndAddsKindsThatTheLevelLacks) {
  const DynamicDifficultyConfig table = DynamicDifficultyConfig::Parse(
      R"({"data": {"2": {"BoardDelta": 5, "ItemDelta": 1, "ItemDeltaCount": 2, "TimeDelta": 15},
                   "-2": {"BoardDelta": 5, "ItemDelta": 0, "ItemDeltaCount": 0, "TimeDelta": -10}}})");
  const std::string file = R"({"duration": 100, "goals": [{"id": "apple", "count": 3}],
      "board": [{"id": "car", "count": 9}, {"id": "ball", "count": 9}, {"id": "plum", "count": 9}]})";
  LevelInfo_Droviq harder = LevelInfo_Droviq::Parse(file);
  Random random(1);
  harder.ImplementDynamicDifficultyBoard(120, 2, table, {"apple", "car", "lightning", "pear"}, random);
  EXPECT_THAT(harder.GetDifficultyBoard(), ElementsAre(ItemInfo_Droviq{"car", 15}, ItemInfo_Droviq{"ball", 15},
                                                       ItemInfo_Droviq{"plum", 12}, ItemInfo_Droviq{"pear", 6}));
  EXPECT_EQ(harder.duration, 115);
  LevelInfo_Droviq easier = LevelInfo_Droviq::Parse(file);
  easier.ImplementDynamicDifficultyBoard(120, -2, table, {"pear"}, random);
  EXPECT_EQ(easier.GetDifficultyBoard()[0].count, 3);
  EXPECT_EQ(easier.duration, 90);
  LevelInfo_Droviq unknown = LevelInfo_Droviq::Parse(file);
  EXPECT_THROW(unknown.ImplementDynamicDifficultyBoard(1, 3, table, {"pear"}, random), KeyNotFound);
}

// A level's text for the log names its badge and lists every list with its counts, and the sum of them all.
TEST(DroviqLevels, ALevelsLogTextNamesItsBadgeAndCountsEveryList) {
  const struct {
    int badge;
    const char* easy;
    const char* name;
    const char* easyLines;
    int total;
  } cases[] = {
      {0, "", "none", "", 12},
      {1, R"(, "board_easy": [{"id": "car", "count": 3}])", "hard",
       "board_easy::=========================================\ncar : 3\n", 15},
      {2, "", "extreme", "", 12},
  };
  for (const auto& c : cases) {
    LevelInfo_Droviq level = LevelInfo_Droviq::Parse(fmt::format(
        R"({{"duration": 60, "badge": {}, "assist": 1, "ease": 2, "goals": [{{"id": "apple", "count": 3}}],
            "board": [{{"id": "car", "count": 9}}]{}}})",
        c.badge, c.easy));
    level.levelName = "level_0007";
    EXPECT_EQ(level.ToString(),
              fmt::format("level name : level_0007\nduration : 60\nbadge : {}\nassist : 1\nease : 2\n"
                          "goals::=========================================\napple : 3\n"
                          "board::=========================================\ncar : 9\n{}Total Count :: {}",
                          c.name, c.easyLines, c.total));
  }
}

TEST(DroviqLevels, IndexesPastTheAuthoredLevelsLoopOverKeys99To2009) {
  for (const auto& [index, key] :
       std::vector<std::pair<int, int>>{{2010, 99}, {3920, 2009}, {3921, 99}, {5000, 1178}}) {
    EXPECT_EQ(LoopKey(index), key) << index;
  }
}

// The catalogue takes the first level it hears of and then follows only steps of one, also at the int range's ends,
// where working out the step overflowed.
TEST(DroviqLevels, TheCataloguesLevelFollowsOnlyStepsOfOneUpToTheIntRangesEnd) {
  constexpr int kMost = std::numeric_limits<int>::max();
  constexpr int kLeast = std::numeric_limits<int>::min();
  const struct {
    std::vector<int> heard;
    int followed;
  } cases[] = {
      {{4, 5, 7, 6}, 6},           {{4, 3}, 4},           {{kMost - 1, kMost, kLeast}, kMost},
      {{kMost, 3, kLeast}, kMost}, {{kLeast, 0}, kLeast},
  };
  for (const auto& c : cases) {
    LevelManager_Droviq levels;
    for (const int level : c.heard) levels.OnLevelChanged(level);
    EXPECT_EQ(levels.CurrentLevelIndex(), c.followed) << testing::PrintToString(c.heard);
  }
}

TEST(DroviqRecords, ADamagedRecordFailsWholeAndAPartialOneKeepsDefaultsAndUnknownMembers) {
  GameData_Droviq game;
  EXPECT_THROW(ParseGameData("{\"bgm\": fal", game), InvalidArgument);
  EXPECT_TRUE(game.vibrate);
  ParseGameData(R"({"bgm": false, "levelMode": 3, "somethingNew": [1, 2]})", game);
  EXPECT_FALSE(game.bgm);
  EXPECT_TRUE(game.vibrate);
  EXPECT_TRUE(game.sfx);
  const std::string saved = ToJson(game);
  GameData_Droviq again;
  ParseGameData(saved, again);
  EXPECT_FALSE(again.bgm);
  EXPECT_EQ(again.others.at("levelMode"), "3");
  EXPECT_EQ(again.others.at("somethingNew"), "[1,2]");
  EXPECT_EQ(again.others.at("lavaUnlockLevel"), "-1");

  PlayerData_Droviq player;
  ParsePlayerData("", player);
  EXPECT_EQ(player.others.at("Life"), "5");
  ParsePlayerData(R"({"rewardAdViewTime": 2, "isInGame": "yes"})", player);
  EXPECT_EQ(player.rewardAdViewTime.Get(), 2);
  EXPECT_FALSE(player.isInGame.Get());
}

// A count of plays is of the level it was counted for; one saved before the level went with it is the current level's,
// whichever that is. The level is read back as it was written.
TEST(DroviqRecords, APlayCountIsOfItsOwnLevelAndOneSavedWithoutItIsTheCurrentOnes) {
  GameData_Droviq older;
  ParseGameData(R"({"currentLevelHasBeenPlayedCount": 2})", older);
  EXPECT_EQ(PlaysOf(older, 7), 2);
  CountAPlay(older, 7);
  EXPECT_EQ(PlaysOf(older, 7), 3);

  GameData_Droviq read;
  ParseGameData(ToJson(older), read);
  EXPECT_EQ(read.playedCountLevel, 7);
  EXPECT_EQ(PlaysOf(read, 7), 3);
  EXPECT_EQ(PlaysOf(read, 8), 0);
  CountAPlay(read, 8);
  EXPECT_EQ(PlaysOf(read, 8), 1);
  EXPECT_EQ(PlaysOf(read, 7), 0);
}

// The reward tables' dump: the level chests, the daily bonus and the star chests, item by item, with a rule between the
// lists, then each type met once.
TEST(DroviqRecords, TheRewardDumpListsEachTableInItsOrderAndTheTypesMetOnce) {
  const RewardData_Droviq rewards = RewardData_Droviq::Parse(R"({
    "dailyBonusDay": [[{"type": 1, "amount": 2, "weight": 5}]],
    "levelChest": [[{"type": 0, "amount": 100, "weight": 1}], [{"type": 1, "amount": 3, "weight": 2}]],
    "starChest": [[{"type": 0, "amount": 50, "weight": 9}]]})");
  headless::LogRecorder log;
  rewards.TestDebug();
  EXPECT_THAT(log.Take(LogLevel::Info), ElementsAre("100---Coin---1", "3---Magnet---2", "==========", "2---Magnet---5",
                                                    "==========", "50---Coin---9", "Coin,\nMagnet,\n"));
}

// A number too large for its field, or lists that nest too deeply to be walked, make a downloaded table or level
// damaged as a whole, as any other damage does. A stored record that nests too deeply
// is damaged too; one with a number too large keeps that field as it was, and carries the number on among the members
// that it does not read.
TEST(DroviqRecords, ANumberTooLargeForItsFieldOrANestingTooDeepIsDamageAndNotWhatAConversionMakesOfIt) {
  const std::vector<std::function<void()>> reads = {
      [] { LevelInfo_Droviq::Parse(R"({"board": [{"id": "dice", "count": 1e30}]})"); },
      [] { LevelInfo_Droviq::Parse(R"({"duration": -1e39})"); },
      [] { ItemAttribute_Droviq::Parse(R"({"itemAttributeInfos": [{"id": "apple", "rank": 1e10}]})"); },
      [] { ParseLoopTable(R"({"99": 1e30})"); },
      [] { FinalLoopLevelConfig::Parse(R"({"Configs": {"0": [101, 1e30]}})"); },
      [] { RewardData_Droviq::Parse(R"({"levelChest": [[{"type": 0, "amount": 1e30}]]})"); },
      [] { DynamicDifficultyConfig::Parse(R"({"data": {"1": {"BoardDelta": 1e30}}})"); },
      [] { LevelInfo_Droviq::Parse(std::string(100, '[') + std::string(100, ']')); },
      [] {
        PlayerData_Droviq record;
        ParsePlayerData(R"({"Coin": )" + std::string(100, '[') + std::string(100, ']') + "}", record);
      },
  };
  for (size_t read = 0; read < reads.size(); ++read) EXPECT_THROW(reads[read](), InvalidArgument) << read;

  PlayerData_Droviq player;
  ParsePlayerData(R"({"latestWinStreak": 4, "rewardAdViewTime": 2})", player);
  ParsePlayerData(R"({"latestWinStreak": 1e30, "rewardAdViewTime": -1e12, "Coin": 1e30})", player);
  EXPECT_EQ(player.latestWinStreak, 4);
  EXPECT_EQ(player.rewardAdViewTime.Get(), 2);
  EXPECT_EQ(player.others.at("Coin"), "1e+30");

  // Whole numbers past the field's range, which the library would wrap round into small or negative ones.
  const struct {
    std::string text;
    int played, rewardLevel;
    std::int64_t videoDate;
  } wide[] = {
      {R"({"currentLevelHasBeenPlayedCount": 4294967297})", 2, 3, 7},
      {R"({"currentLevelHasBeenPlayedCount": 2147483648, "ShowRewardLevel": -2147483649})", 2, 3, 7},
      {R"({"ShowRewardLevel": 18446744073709551615, "latestRewardVideoDate": 9223372036854775808})", 2, 3, 7},
      {R"({"currentLevelHasBeenPlayedCount": 2147483647, "latestRewardVideoDate": -9223372036854775808})", 2147483647,
       3, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : wide) {
    GameData_Droviq game;
    ParseGameData(R"({"currentLevelHasBeenPlayedCount": 2, "ShowRewardLevel": 3})", game);
    ParseGameData(c.text, game);
    PlayerData_Droviq stamped;
    ParsePlayerData(R"({"latestRewardVideoDate": 7})", stamped);
    ParsePlayerData(c.text, stamped);
    EXPECT_EQ(game.currentLevelHasBeenPlayedCount, c.played) << c.text;
    EXPECT_EQ(game.ShowRewardLevel, c.rewardLevel) << c.text;
    EXPECT_EQ(stamped.latestRewardVideoDate, c.videoDate) << c.text;
  }
}

// Every piece is an object in play: a level, or a difficulty that adds to it, of more than a level can lay out is
// damaged, and never laid out.
TEST(DroviqLevels, ALevelOrADifficultyOfMorePiecesThanALevelCanLayOutIsDamaged) {
  const std::vector<std::function<void()>> reads = {
      [] { LevelInfo_Droviq::Parse(R"({"goals": [{"id": "dice", "count": 2000000000}]})"); },
      [] {
        LevelInfo_Droviq::Parse(
            R"({"board": [{"id": "dice", "count": 2000}], "board_easy": [{"id": "dice", "count": 1001}]})");
      },
      [] { DynamicDifficultyConfig::Parse(R"({"data": {"2": {"ItemDelta": 2000000000}}})"); },
      // Numbers past an int's range, which a conversion would make small or negative.
      [] {
        LevelInfo_Droviq::Parse(
            R"({"board": [{"id": "dice", "count": 2147483648}, {"id": "ball", "count": 2147483648}]})");
      },
      [] { LevelInfo_Droviq::Parse(R"({"goals": [{"id": "dice", "count": 4294967297}]})"); },
      [] { LevelInfo_Droviq::Parse(R"({"goals": [{"id": "dice", "count": -1}]})"); },
      [] { DynamicDifficultyConfig::Parse(R"({"data": {"1": {"BoardDelta": -2147483648}}})"); },
      [] { DynamicDifficultyConfig::Parse(R"({"data": {"1": {"ItemDeltaCount": 4294967297}}})"); },
  };
  for (size_t read = 0; read < reads.size(); ++read) EXPECT_THROW(reads[read](), InvalidArgument) << read;
  EXPECT_EQ(
      LevelInfo_Droviq::Parse(R"({"board": [{"id": "dice", "count": 2000}], "goals": [{"id": "ball", "count": 1000}]})")
          .TotalCount(0),
      3000);
}

TEST(DroviqCountdown, TheTextCountsAllTheHoursLeft) {
  for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
           {0.5, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {90000 + 300, "25:05:00"}}) {
    EXPECT_EQ(DroviqExtensions::CountDownText(seconds), text) << seconds;
  }
}

// Days are counted on each time's own calendar, so that local times across the player's midnight are a day apart even
// where that midnight is not UTC's.
TEST(DroviqTimer, IntervalDaysCountsTheDaysOfEachTimesOwnCalendar) {
  const test::ScopedEnvironment zone("TZ", "Asia/Shanghai");
  struct Case {
    DateTime start, end;
    int days;
  };
  for (const Case& c : {
           Case{DateTime::Local(2026, 3, 2, 23, 30), DateTime::Local(2026, 3, 3, 0, 30), 1},
           Case{DateTime::Local(2026, 3, 3, 0, 30), DateTime::Local(2026, 3, 3, 23, 30), 0},
           Case{DateTime::Utc(2026, 3, 2, 23, 59), DateTime::Utc(2026, 3, 3, 0, 0), 1},
           Case{DateTime::Utc(2026, 3, 5), DateTime::Utc(2026, 3, 2), -3},
       }) {
    EXPECT_EQ(Timer::IntervalDays(c.start, c.end), c.days) << c.start.ToIso() << " to " << c.end.ToIso();
  }
}

// Each cycle comes back to its first name after its last, and the three cycle apart.
TEST(DroviqSounds, EachCycleReturnsToItsFirstNameAfterItsLast) {
  CyclingSounds sounds;
  std::vector<std::string> select, merge, goal;
  for (int read = 0; read < 5; ++read) select.push_back(sounds.Select());
  for (int read = 0; read < 3; ++read) goal.push_back(sounds.GoalCollected());
  merge.push_back(sounds.Merge());
  EXPECT_THAT(select, ElementsAre("gameplay_item_select_01", "gameplay_item_select_02", "gameplay_item_select_03",
                                  "gameplay_item_select_04", "gameplay_item_select_01"));
  EXPECT_THAT(goal, ElementsAre("ui_goal_collect_01", "ui_goal_collect_02", "ui_goal_collect_01"));
  EXPECT_THAT(merge, ElementsAre("gameplay_item_merge_01"));
}

// A race's computer opponents are stored whole and read back whole; a member of another kind, or a step of progress
// that is no number, reads as its default and leaves the rest.
TEST(RaceOpponents, AreStoredAndReadBackWhole) {
  const GourdDashAIData gourd{{"Mira", "frame_2", "avatar_7", "Mira the Swift", 12, 41.5f, {{4, 10.5f}, {12, 41.5f}}},
                              "pumpkin_gold"};
  const GourdDashAIData gourdBack = GourdDashAIDataFromJson(ToJson(gourd));
  EXPECT_EQ(gourdBack.aiName, "Mira");
  EXPECT_EQ(gourdBack.aiFrame, "frame_2");
  EXPECT_EQ(gourdBack.aiAvatar, "avatar_7");
  EXPECT_EQ(gourdBack.aiTextName, "Mira the Swift");
  EXPECT_EQ(gourdBack.aiProgress, 12);
  EXPECT_FLOAT_EQ(gourdBack.completeTime, 41.5f);
  EXPECT_EQ(gourdBack.AIProgressAndTime, gourd.AIProgressAndTime);
  EXPECT_EQ(gourdBack.pumpkin, "pumpkin_gold");

  const StarVoyageAIData star{{"Oto", "", "avatar_1", "Oto", 3, 0, {{3, 7}}}, "boat_red"};
  const StarVoyageAIData starBack = StarVoyageAIDataFromJson(ToJson(star));
  EXPECT_EQ(starBack.boat, "boat_red");
  EXPECT_EQ(starBack.AIProgressAndTime, star.AIProgressAndTime);

  const StarVoyageAIData damaged = StarVoyageAIDataFromJson(
      R"({"aiName": "Kai", "aiProgress": "many", "AIProgressAndTime": {"2": 5.5, "x": 1, "3": "late"}, "boat": 4})");
  EXPECT_EQ(damaged.aiName, "Kai");
  EXPECT_EQ(damaged.aiProgress, 0);
  EXPECT_EQ(damaged.AIProgressAndTime, (std::map<int, float>{{2, 5.5f}}));
  EXPECT_EQ(damaged.boat, "");
  EXPECT_THROW(StarVoyageAIDataFromJson("[1]"), InvalidArgument);
}

}  // namespace
}  // namespace zembrel::minigames::droviq
