#include "shell/save/save_record.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "boot/utils/scrambler.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "shell/cloud/cloud_formats.h"
#include "shell/save/game_config_dao.h"
#include "shell/save/migrate.h"
#include "shell/saved_dates.h"
#include "support/engine/engine_test.h"
#include "support/scoped_environment.h"
#include "support/unwritable_folder.h"

namespace zembrel::shell {
namespace {

using Json = nlohmann::ordered_json;
namespace scrambler = boot::scrambler;
using SaveFile = test::EngineTest;

constexpr auto kKey = "wqoxmtpe";
const DateTime kNow = DateTime::Utc(2026, 3, 2, 9);

SaveRecord NewRecord() {
  SaveRecord record(kNow);
  SomeDataInit(record, kNow);
  return record;
}

SaveRecord RecordInMidGame() {
  SaveRecord record = NewRecord();
  record.language = "DE";
  record.classicBestScore = 4210;
  record.totalScore = 5'000'000'000;
  record.completes[45] = 2;
  record.isFirstPlay[46] = {true, false};
  record.gameData.emplace().normalScore = 90;
  record.mainMatrixData.emplace().matrix = puzzle::BlockGrid::ForBoard();
  record.mainMatrixData->matrix.Paint({7, 0}, "red");
  record.bottomMatrixDatas.assign(3,
                                  {.blockType = "red", .matrix = puzzle::BlockGrid::ForTraySlot(), .shape = {{2, 2}}});
  return record;
}

TEST(SaveRecord, SurvivesTheRoundTripInItsFileFormat) {
  const SaveRecord saved = RecordInMidGame();
  SaveRecord loaded;
  EXPECT_EQ(ReadJson(ToJson(saved), loaded), "");
  SomeDataInit(loaded, kNow);
  EXPECT_TRUE(loaded == saved);

  const Json file = Json::parse(ToJson(NewRecord()));
  EXPECT_EQ(file.size(), 42);
  EXPECT_EQ(file.begin().key(), "firstPlay");
  EXPECT_TRUE(file["language"].is_null() && file["bottomMatrixDatas"].is_null() && file["gameData"].is_null());
  EXPECT_EQ(file["isFirstPlay"]["366"], Json::array());
}

// Wins that waited for the disk go in the order won; a file of the earlier version held its one win on its own.
TEST(SaveRecord, KeepsTheDailyWinsToSendInOrderAndReadsTheOneOfAnEarlierFile) {
  SaveRecord saved = NewRecord();
  saved.dailyWinsToSend = {{.userId = "a", .page = 0, .tile = 4, .day = "2026-03-01", .firstTry = true},
                           {.userId = "a", .page = 0, .tile = 6, .day = "2026-03-02", .stepsStreak = false}};
  SaveRecord loaded;
  ASSERT_EQ(ReadJson(ToJson(saved), loaded), "");
  EXPECT_EQ(loaded.dailyWinsToSend, saved.dailyWinsToSend);
  EXPECT_FALSE(Json::parse(ToJson(saved))["dailyWinsToSend"][0].contains("stepsStreak")) << "a file as before";

  Json earlier = Json::parse(ToJson(NewRecord()));
  earlier["dailyWinToSend"] = {{"userId", "a"}, {"page", 1}, {"tile", 2}, {"day", "2026-02-28"}, {"firstTry", false}};
  SaveRecord fromEarlier;
  ASSERT_EQ(ReadJson(earlier.dump(), fromEarlier), "");
  EXPECT_EQ(fromEarlier.dailyWinsToSend,
            (std::vector<DailyWinToSend>{{.userId = "a", .page = 1, .tile = 2, .day = "2026-02-28"}}));
}

TEST(SaveRecord, AWronglyTypedMemberCostsOnlyItself) {
  Json file = Json::parse(ToJson(RecordInMidGame()));
  file["sfx"] = "loud";
  file["gemCollectCount"] = 1e30;
  file["isFirstPlay"] = 7;
  SaveRecord loaded(kNow);
  EXPECT_EQ(ReadJson(file.dump(), loaded), "unusable sfx, gemCollectCount, isFirstPlay");
  EXPECT_TRUE(loaded.sfx);
  EXPECT_EQ(loaded.classicBestScore, 4210);
  EXPECT_TRUE(loaded.mainMatrixData);
}

// A whole number past its member's range is as unusable as one of the wrong type, where the JSON library would wrap it
// round: below zero from 2^63 on, and past an int's range in a list or a game record.
TEST(SaveRecord, ANumberPastItsMembersRangeCostsOnlyItself) {
  const std::pair<const char*, Json> cases[] = {
      {"totalScore", 18'446'744'073'709'551'615ULL},       {"timeStampSave", 9'223'372'036'854'775'808ULL},
      {"classicBestScore", 18'446'744'073'709'551'615ULL}, {"completes", {1, 3'000'000'000LL}},
      {"gameData", {{"normalScore", 3'000'000'000LL}}},
  };
  for (const auto& [member, value] : cases) {
    Json file = Json::parse(ToJson(RecordInMidGame()));
    file[member] = value;
    SaveRecord loaded(kNow);
    EXPECT_EQ(ReadJson(file.dump(), loaded), std::string("unusable ") + member);
    EXPECT_EQ(loaded.classicBestScore, member == std::string_view("classicBestScore") ? 0 : 4210) << member;
  }
}

TEST(SaveRecord, AFileCutAnywhereKeepsWhatCameBeforeAndInventsNothing) {
  const std::string text = ToJson(RecordInMidGame());
  const size_t bestScoreEnd = text.find("\"totalScore\"") + 12;
  for (size_t length = 0; length < text.size(); length += length < bestScoreEnd ? 1 : 997) {
    SaveRecord loaded(kNow);
    EXPECT_NE(ReadJson(text.substr(0, length), loaded), "");
    EXPECT_EQ(loaded.classicBestScore, length < bestScoreEnd ? 0 : 4210) << length;
  }
  // The last member is whole once its object or its own list ends, whatever follows.
  const std::string lastCut = text.substr(0, text.rfind('}')), followed = text + "\n}x";
  for (const std::string& damaged : {lastCut, followed}) {
    SaveRecord loaded(kNow);
    EXPECT_NE(ReadJson(damaged, loaded), "");
    EXPECT_EQ(loaded.isFirstPlay[46], (std::vector{true, false})) << damaged.substr(damaged.size() - 3);
  }
}

TEST(SaveRecord, DropsAGameOfTheWrongShapeAndFixesListSizes) {
  const std::function<void(SaveRecord&)> damages[] = {
      [](SaveRecord& r) { r.mainMatrixData->matrix = puzzle::BlockGrid::ForTraySlot(); },
      [](SaveRecord& r) { r.bottomMatrixDatas.pop_back(); },
      [](SaveRecord& r) { r.bottomMatrixDatas[1].shape = {{5, 0}}; },
      [](SaveRecord& r) { r.gameData->fixedIdx = -1; },
      [](SaveRecord& r) { r.gameData.reset(); },
      [](SaveRecord& r) { r.gemModeData = {{"gem_red"}, {}, {3}}; },
  };
  for (const auto& damage : damages) {
    SaveRecord record = RecordInMidGame();
    record.completes = {1, -4};
    record.tutorialIdx = 9;
    damage(record);
    SomeDataInit(record, kNow);
    EXPECT_FALSE(record.mainMatrixData || record.gameData);
    EXPECT_EQ(ConvertCompleteToJson(record.completes), R"({"0":1})");
    EXPECT_EQ(record.completes.size(), 366);
    EXPECT_EQ(record.tutorialIdx, -1);
    EXPECT_EQ(record.classicBestScore, 4210);
  }
}

TEST(SaveRecord, StartsAfreshAfterADayAndInANewLocalYear) {
  const test::ScopedEnvironment zone("TZ", "Asia/Tokyo");
  SaveRecord record = RecordInMidGame();
  record.otherGamesClicked[0] = true;
  SomeDataInit(record, kNow.AddDays(1));
  EXPECT_TRUE(record.otherGamesClicked[0]);
  SomeDataInit(record, kNow.AddDays(1).AddMilliseconds(1));
  EXPECT_FALSE(record.otherGamesClicked[0]);

  SomeDataInit(record, DateTime::Utc(2026, 12, 31, 14));
  EXPECT_EQ(record.completes[45], 2);
  SomeDataInit(record, DateTime::Utc(2026, 12, 31, 15));
  EXPECT_TRUE(record.findSaveInLastYear);
  EXPECT_EQ(record.completes, std::vector(366, 0));
  EXPECT_TRUE(record.isFirstPlay.at(46).empty());
}

// The wins of a year are kept aside when the year turns, and come back when the clock returns to it: a clock set a year
// ahead and put right, or set back over New Year, loses none. Each start reads the file that the last one saved.
TEST(SaveRecord, AYearsWinsComeBackWhenTheClockReturnsToIt) {
  const test::ScopedEnvironment zone("TZ", "UTC");
  struct Start {
    DateTime at;
    std::map<int, int> wins;  // by day, as read at this start
    bool lastYear;
    int winsOn = -1;  // a day won before the next save
  };
  const DateTime lastDay = DateTime::Utc(2026, 12, 31, 22);
  const DateTime newYear = DateTime::Utc(2027, 1, 1, 8);
  const struct {
    const char* what;
    std::vector<Start> starts;
  } cases[] = {
      {"a real New Year", {{kNow, {}, false, 60}, {newYear, {}, true, 0}, {newYear.AddDays(40), {{0, 1}}, false}}},
      {"a clock a year ahead, then back",
       {{kNow, {}, false, 60}, {kNow.AddYears(1), {}, true}, {kNow.AddDays(1), {{60, 1}}, false}}},
      {"a clock a year ahead with a win there, then back and on to that year",
       {{kNow, {}, false, 60},
        {kNow.AddYears(1), {}, true, 3},
        {kNow.AddDays(1), {{60, 1}}, false},
        {kNow.AddYears(1).AddDays(1), {{3, 1}}, false}}},
      {"back over New Year, then on again",
       {{lastDay, {}, false, 364},
        {newYear, {}, true, 0},
        {lastDay.AddHours(1), {{364, 1}}, false},
        {newYear.AddHours(1), {{0, 1}}, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = ToJson(SaveRecord(c.starts.front().at));
    for (const Start& start : c.starts) {
      SCOPED_TRACE(start.at.ToLocalTime().Year());
      SaveRecord record;
      ASSERT_EQ(ReadJson(file, record), "");
      SomeDataInit(record, start.at);
      std::vector<int> expected(kDaysInCompletes);
      for (const auto [day, wins] : start.wins) expected[day] = wins;
      EXPECT_EQ(record.completes, expected);
      EXPECT_EQ(record.findSaveInLastYear, start.lastYear);
      if (start.winsOn >= 0) ++record.completes[start.winsOn];
      record.timeStampSave = start.at.UnixMillis();
      file = ToJson(record);
    }
  }
}

// A damaged file stays where it is until a save takes its place: when the disk refuses that save, or the game is
// killed before it is made, the next start reads the same again rather than begin a new player.
TEST_F(SaveFile, ADamagedFileIsReadAgainUntilASaveReplacesIt) {
  const std::string damaged =
      R"({"firstPlay": false, "classicPlayCount": 9, "classicBestScore": 2500, "totalScore": 1)";
  const auto start = [] {
    Shared<DataFolder>().WaitUntilIdle();
    const auto record = GameConfigDao::Load("");
    Shared<DataFolder>().WaitUntilIdle();
    return record;
  };
  const auto isAsPlayed = [](const GameConfigDao& record) {
    return !record.firstPlay && record.classicPlayCount == 9 && record.classicBestScore == 2500;
  };
  ReplaceFile(DataPath() / GameConfigDao::kFile, damaged);
  // Without room for the copy the start stops, rather than let a save overwrite the only one.
  const auto copyInTheWay = DataPath() / "gameData.json.bad.tmp";
  std::filesystem::create_directory(copyInTheWay);
  EXPECT_THROW(start(), Error);
  EXPECT_EQ(Shared<DataFolder>().Read(GameConfigDao::kFile), damaged);
  std::filesystem::remove(copyInTheWay);
  // The draft of every save goes there.
  const auto inTheWay = DataPath() / (std::string(GameConfigDao::kFile) + ".tmp");
  std::filesystem::create_directory(inTheWay);
  for (int refused = 0; refused < 2; ++refused) {
    EXPECT_TRUE(isAsPlayed(*start())) << refused;
    EXPECT_EQ(Shared<DataFolder>().Read("gameData.json.bad"), damaged);
    EXPECT_FALSE(Shared<DataFolder>().Exists("gameData.json.bad2")) << "the same damage is kept once";
  }
  std::filesystem::remove(inTheWay);
  EXPECT_TRUE(isAsPlayed(*start()));
  TakeLog(LogLevel::Error);
  EXPECT_TRUE(isAsPlayed(*start()));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty()) << "the file was whole again";
}

// A game in progress that cannot be continued is left out of the next save, but not lost: a copy of the file keeps it.
TEST_F(SaveFile, AGameThatCannotBeContinuedIsKeptInACopy) {
  SaveRecord played = RecordInMidGame();
  played.bottomMatrixDatas.pop_back();
  const std::string text = ToJson(played);
  ReplaceFile(DataPath() / GameConfigDao::kFile, text);
  // Without room for the copy the start goes on all the same, since the game cannot be played on.
  const auto copyInTheWay = DataPath() / "gameData.json.bad.tmp";
  std::filesystem::create_directory(copyInTheWay);
  EXPECT_EQ(GameConfigDao::Load("")->classicBestScore, 4210);
  std::filesystem::remove(copyInTheWay);
  for (int start = 0; start < 2; ++start) {
    const auto record = GameConfigDao::Load("");
    EXPECT_TRUE(!record->gameData && record->bottomMatrixDatas.empty() && record->classicBestScore == 4210);
    EXPECT_FALSE(record->needsCloudDefaults);
    EXPECT_EQ(Shared<DataFolder>().Read("gameData.json.bad"), text);
    EXPECT_FALSE(Shared<DataFolder>().Exists("gameData.json.bad2")) << "the same game is kept once";
    if (start == 1) record->Save();
  }
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("cannot be continued")));
  EXPECT_EQ(GameConfigDao::Load("")->classicBestScore, 4210);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
}

// What can never be read as the save file (a folder, a pipe, a link that loops) is set aside, and the start goes on as
// without the file, where before every start stopped on it for good; the first save writes the file anew.
TEST_F(SaveFile, WhatCanNeverBeTheSaveFileIsSetAsideAndTheStartGoesOn) {
  namespace fs = std::filesystem;
  const auto file = DataPath() / GameConfigDao::kFile;
  const struct {
    const char* kind;
    std::function<void()> put;
    fs::file_type type;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(file / "inner"); }, fs::file_type::directory},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), S_IRUSR | S_IWUSR), 0); }, fs::file_type::fifo},
      {"a link that loops", [&] { fs::create_symlink(file.filename(), file); }, fs::file_type::symlink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(DataPath() / "gameData.json.bad");
    c.put();
    const auto record = GameConfigDao::Load(kKey);
    EXPECT_TRUE(record->firstPlay && record->needsCloudDefaults);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("kept as gameData.json.bad")));
    EXPECT_EQ(fs::symlink_status(DataPath() / "gameData.json.bad").type(), c.type);
    record->classicBestScore = 300;
    record->Save();
    EXPECT_TRUE(Shared<DataFolder>().Flush());
    EXPECT_EQ(GameConfigDao::Load(kKey)->classicBestScore, 300);
    fs::remove(file);
  }
}

// The first save ends every chance to carry the older state over, so a file that fails to be read for now stops the
// start and stays; what can never be a file is set aside, and the player starts afresh.
TEST_F(SaveFile, AnOlderStateThatFailsToBeReadStopsTheStartAndIsKept) {
  const Json older = {{"classicBestScore", 900}, {"timestampSave", kNow.UnixMillis()}};
  const auto olderFile = DataPath() / Migrate::kOlderFile;
  std::filesystem::create_directories(olderFile.parent_path());
  // Reading it fails as a failing disk's would.
  std::filesystem::create_symlink("/proc/self/mem", olderFile);
  EXPECT_THAT([] { GameConfigDao::Load(kKey); }, testing::ThrowsMessage<Error>(testing::HasSubstr("Save.txt")));
  EXPECT_FALSE(Shared<DataFolder>().Exists(GameConfigDao::kFile));
  EXPECT_TRUE(std::filesystem::is_symlink(olderFile));

  std::filesystem::remove(olderFile);
  ReplaceFile(olderFile, scrambler::ScrambleText(older.dump(), kKey));
  EXPECT_EQ(GameConfigDao::Load(kKey)->classicBestScore, 900);

  std::filesystem::remove(olderFile);
  std::filesystem::create_directory(olderFile);
  const auto record = GameConfigDao::Load(kKey);
  EXPECT_TRUE(record->firstPlay && record->needsCloudDefaults);
  EXPECT_TRUE(std::filesystem::is_directory(olderFile.string() + ".bad"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("not carried over")));
}

// The older build keeps a file that it could not read when it began a run as a first play under another name until a
// later start reads it, and its file then holds only what that run wrote. The waiting record is carried over, with
// what that run gained, where only that run's file was.
TEST_F(SaveFile, TheOlderRecordThatWaitsToBeReadAgainIsCarriedOverWithWhatTheRunSinceGained) {
  const std::int64_t saved = DateTime::Utc(Time::Now()).UnixMillis();
  const Json waiting = {
      {"classicBestScore", 900}, {"classicPlayCount", 12}, {"completes", {0, 2}}, {"timestampSave", saved}};
  const Json since = {
      {"classicBestScore", 1500}, {"classicPlayCount", 2}, {"completes", {1, 0, 3}}, {"timestampSave", saved}};
  const struct {
    const char* name;
    std::optional<Json> olderFile;
    int best;
    std::vector<int> firstDays;
  } cases[] = {{"beside what the run wrote", since, 1500, {1, 2, 3}}, {"alone", std::nullopt, 900, {0, 2, 0}}};
  for (const auto& [name, olderFile, best, firstDays] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(DataPath() / "Temp");
    std::filesystem::remove(DataPath() / GameConfigDao::kFile);
    ReplaceFile(DataPath() / Migrate::kOlderUnreadFile, scrambler::ScrambleText(waiting.dump(), kKey));
    if (olderFile) ReplaceFile(DataPath() / Migrate::kOlderFile, scrambler::ScrambleText(olderFile->dump(), kKey));
    const auto record = GameConfigDao::Load(kKey);
    EXPECT_FALSE(record->needsCloudDefaults);
    EXPECT_EQ(record->classicBestScore, best);
    EXPECT_EQ(record->classicPlayCount, 12);
    ASSERT_GE(record->completes.size(), 3);
    EXPECT_EQ(std::vector<int>(record->completes.begin(), record->completes.begin() + 3), firstDays);
  }
}

// Nothing can be carried over from what can never be a file, so one that cannot be set aside either (its folder may
// not be written) stays where it stands, and the player starts afresh, where before every start stopped.
TEST_F(SaveFile, WhatCanNeverBeAnOlderStateAndCannotBeSetAsideStaysAndThePlayerStartsAfresh) {
  namespace fs = std::filesystem;
  const auto olderFile = DataPath() / Migrate::kOlderFile;
  const struct {
    const char* kind;
    std::function<void()> put;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(olderFile / "inner"); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(olderFile.c_str(), S_IRUSR | S_IWUSR), 0); }},
      {"a link that loops", [&] { fs::create_symlink(olderFile.filename(), olderFile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove(DataPath() / GameConfigDao::kFile);
    fs::remove_all(olderFile.parent_path());
    fs::create_directories(olderFile.parent_path());
    c.put();
    const fs::file_type put = fs::symlink_status(olderFile).type();
    {
      const test::UnwritableFolder locked(olderFile.parent_path());
      if (!locked.Holds()) GTEST_SKIP() << "making a folder unwritable takes a right that this process lacks";
      const auto record = GameConfigDao::Load(kKey);
      EXPECT_TRUE(record->firstPlay && record->needsCloudDefaults);
      record->Save();
      EXPECT_TRUE(Shared<DataFolder>().Flush());
    }
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::AllOf(testing::HasSubstr("cannot be set aside"),
                                                                              testing::HasSubstr("not carried over"))));
    EXPECT_EQ(fs::symlink_status(olderFile).type(), put);
    EXPECT_FALSE(fs::exists(fs::symlink_status(olderFile.string() + ".bad")));
    EXPECT_TRUE(Shared<DataFolder>().Exists(GameConfigDao::kFile)) << "the new record was saved";
  }
}

TEST(Scrambler, DerivesItsKeyFromBothEndsAndUndoesItself) {
  EXPECT_EQ(scrambler::KeyBytes("abcdefgh", 8), (scrambler::Bytes{37, 'h', 'a', 'g', 'b', 'f', 'c', 'e'}));
  EXPECT_EQ(scrambler::KeyBytes("a", 2), (scrambler::Bytes{74, 74}));
  const std::string text = "%{\"name\": \"Mina 日本 🦊\"}";
  EXPECT_NE(scrambler::ScrambleText(text, kKey), text);
  EXPECT_EQ(scrambler::ScrambleText(scrambler::ScrambleText(text, kKey), kKey), text);
  EXPECT_THROW(scrambler::ScrambleText(text, ""), InvalidArgument);
}

TEST(Scrambler, BytesTakeAShortKeyAndAFileTheKeyOfItsName) {
  EXPECT_EQ(scrambler::KeyText("ab", 4), "ab##");
  scrambler::Bytes bytes(5);
  scrambler::ScrambleBytes(bytes, "abcdefgh");
  EXPECT_EQ(bytes, (scrambler::Bytes{'h', 'a', 'g', 'b', 'h'}));

  scrambler::Bytes content(16);
  scrambler::ScrambleFileContent(content, "any/folder/Level.TXT");
  EXPECT_EQ(content, scrambler::KeyBytes("level.txt", 16));
}

TEST(Migration, CopiesTheOlderStateAndItsCompletionsOnlyWithinTheYear) {
  for (const bool lastYear : {false, true}) {
    const std::int64_t hourAgo = kNow.AddHours(-1).UnixMillis();
    const Json older = {{"classicBestScore", 900},
                        {"bgmON", true},
                        {"soundON", false},
                        {"completes", {0, 3}},
                        {"otherGamesClicked", {1, 0, 2}},
                        {"timestampForResetGamesClicked", hourAgo},
                        {"timestampSave", lastYear ? kNow.AddYears(-1).UnixMillis() : hourAgo}};
    SaveRecord record = NewRecord();
    EXPECT_EQ(Migrate::DataMigrate(scrambler::ScrambleText(older.dump(), kKey), kKey, record, kNow),
              Migrate::Outcome::Migrated);
    EXPECT_EQ(record.classicBestScore, 900);
    EXPECT_TRUE(record.bgm && !record.sfx && !record.firstPlay);
    EXPECT_EQ(record.otherGamesClicked, (std::vector{true, false, true}));
    EXPECT_EQ(record.findSaveInLastYear, lastYear);
    EXPECT_EQ(record.completes.at(1), lastYear ? 0 : 3);
  }
}

// An older state written last on a clock set to another year holds this year's wins beside that year's; they are this
// year's, as the older build's own reader takes them, where before they were dropped with the other year's. The year
// not taken is kept aside, as our own record keeps it, for a start in that year.
TEST(Migration, TakesThisYearsWinsThatTheOlderStateHoldsBesideAnotherYears) {
  const int year = kNow.ToLocalTime().Year();
  const struct {
    const char* what;
    std::int64_t saved;
    int otherYear;
    int day1Wins;  // as migrated
    bool lastYear;
    int nextYearsDay1Wins;  // at a later start a year ahead
  } cases[] = {
      {"saved on a clock a year ahead", kNow.AddYears(1).UnixMillis(), year, 4, false, 3},
      {"saved on a clock a year behind", kNow.AddYears(-1).UnixMillis(), year, 4, false, 0},
      {"saved this year, last year's beside", kNow.AddHours(-1).UnixMillis(), year - 1, 3, false, 0},
      {"saved this year, next year's beside", kNow.AddHours(-1).UnixMillis(), year + 1, 3, false, 4},
      {"saved last year, an earlier one beside", kNow.AddYears(-1).UnixMillis(), year - 2, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Json older = {{"completes", {0, 3}},
                        {"timestampSave", c.saved},
                        {"otherYear", c.otherYear},
                        {"otherYearCompletes", {0, 4, 1}}};
    SaveRecord record = NewRecord();
    EXPECT_EQ(Migrate::DataMigrate(scrambler::ScrambleText(older.dump(), kKey), kKey, record, kNow),
              Migrate::Outcome::Migrated);
    EXPECT_EQ(record.completes.size(), 366u);
    EXPECT_EQ(record.completes.at(1), c.day1Wins);
    EXPECT_EQ(record.findSaveInLastYear, c.lastYear);

    SaveRecord later;
    ASSERT_EQ(ReadJson(ToJson(record), later), "");
    SomeDataInit(later, kNow.AddYears(1));
    EXPECT_EQ(later.completes.at(1), c.nextYearsDay1Wins);
  }
}

TEST(Migration, OtherGamesFlagsLastADayFromTheirOlderReset) {
  const std::int64_t hourAgo = kNow.AddHours(-1).UnixMillis();
  const std::int64_t now = kNow.UnixMillis();
  const Json clicked = {1, 1, 0};
  const std::tuple<Json, std::vector<bool>, std::int64_t> cases[] = {
      {{{"otherGamesClicked", clicked}, {"timestampForResetGamesClicked", hourAgo}}, {true, true, false}, hourAgo},
      {{{"otherGamesClicked", clicked}, {"timestampForResetGamesClicked", kNow.AddDays(-2).UnixMillis()}},
       {false, false, false},
       now},
      {{{"otherGamesClicked", clicked}}, {false, false, false}, now},
      {{{"timestampForResetGamesClicked", hourAgo}}, {false, false, false}, hourAgo},
  };
  for (const auto& [older, flags, resetAt] : cases) {
    SaveRecord record = NewRecord();
    Migrate::DataMigrate(scrambler::ScrambleText(older.dump(), kKey), kKey, record, kNow);
    EXPECT_EQ(record.otherGamesClicked, flags) << older;
    EXPECT_EQ(record.timeStampForResetGamesClicked, resetAt) << older;
  }
}

// Values that no play of the older build could have left are taken in the range that the rules can add to, and a
// member of the wrong kind costs only itself.
TEST(Migration, OddOlderValuesAreBroughtIntoRange) {
  std::vector<int> completes(400, -3);
  completes[2] = 5;
  completes[399] = 8;
  const Json older = {{"classicBestScore", -40},
                      {"classicPlayCount", 9'000'000'000},
                      {"gemCollectCount", 1e30},
                      {"tutorialIdx", 99},
                      {"language", 42},
                      {"bgmON", "yes"},
                      {"completes", completes},
                      {"otherGamesClicked", {5, -1, 0, 1}},
                      {"timestampForResetGamesClicked", kNow.AddHours(-1).UnixMillis()},
                      {"timestampStartGame", std::numeric_limits<std::int64_t>::max()},
                      {"timestampSave", std::numeric_limits<std::int64_t>::min()}};
  SaveRecord record = NewRecord();
  EXPECT_EQ(Migrate::DataMigrate(scrambler::ScrambleText(older.dump(), kKey), kKey, record, kNow),
            Migrate::Outcome::Migrated);
  EXPECT_EQ(record.classicBestScore, 0);
  EXPECT_EQ(record.classicPlayCount, 0);
  EXPECT_EQ(record.gemCollectCount, 0);
  EXPECT_EQ(record.tutorialIdx, -1);
  EXPECT_EQ(record.language, "");
  EXPECT_FALSE(record.bgm);
  // A save time in another year takes none of the wins.
  EXPECT_TRUE(record.findSaveInLastYear);
  EXPECT_EQ(record.completes, std::vector<int>(kDaysInCompletes));
  EXPECT_EQ(record.otherGamesClicked, (std::vector{true, true, false, true}));
  EXPECT_EQ(record.timeStampSave, kNow.UnixMillis());
}

// A whole number past its member's range is read as missing, as one of the wrong kind is, and costs only that member.
// The JSON library would wrap it round: a stamp of 2^63 or more to one before every day, and a win count, a flag or a
// game's score past an int's range.
TEST(Migration, ANumberPastItsMembersRangeIsReadAsMissing) {
  const std::int64_t hourAgo = kNow.AddHours(-1).UnixMillis(), started = kNow.AddDays(-40).UnixMillis();
  const Json older = {{"classicBestScore", 900},
                      {"completes", {2, 3}},
                      {"otherGamesClicked", {1, 0, 1}},
                      {"gameData", {{"normalScore", 780}}},
                      {"timestampStartGame", started},
                      {"timestampAppearRateUs", hourAgo},
                      {"timestampForResetGamesClicked", hourAgo},
                      {"timestampSave", hourAgo}};
  const std::pair<const char*, Json> cases[] = {
      {"timestampStartGame", 9'223'372'036'854'775'808ULL},
      {"timestampAppearRateUs", 18'446'744'073'709'551'615ULL},
      {"completes", {2, 3'000'000'000LL}},
      {"otherGamesClicked", {1, 0, 3'000'000'000LL}},
      {"gameData", {{"normalScore", 3'000'000'000LL}}},
  };
  for (const auto& [member, value] : cases) {
    SCOPED_TRACE(member);
    Json damaged = older;
    damaged[member] = value;
    const SaveRecord fresh = NewRecord();
    SaveRecord record = fresh;
    EXPECT_EQ(Migrate::DataMigrate(scrambler::ScrambleText(damaged.dump(), kKey), kKey, record, kNow),
              Migrate::Outcome::Migrated);
    const auto missing = [&](std::string_view name) { return name == member; };
    EXPECT_EQ(record.classicBestScore, 900);
    EXPECT_EQ(record.timeStampStartGame, missing("timestampStartGame") ? fresh.timeStampStartGame : started);
    EXPECT_EQ(record.timeStampLastAppearRateUs,
              missing("timestampAppearRateUs") ? fresh.timeStampLastAppearRateUs : hourAgo);
    EXPECT_EQ(record.completes.at(0), missing("completes") ? 0 : 2);
    EXPECT_EQ(record.otherGamesClicked,
              missing("otherGamesClicked") ? std::vector<bool>(3) : (std::vector{true, false, true}));
    ASSERT_EQ(record.gameData.has_value(), !missing("gameData"));
    if (record.gameData) EXPECT_EQ(record.gameData->normalScore, 780);
  }
}

TEST(Migration, AnUnreadableOlderStateStillMakesAReturningPlayer) {
  SaveRecord record = NewRecord();
  EXPECT_EQ(Migrate::DataMigrate("", kKey, record, kNow), Migrate::Outcome::NothingToRead);
  EXPECT_TRUE(record.firstPlay);
  EXPECT_EQ(Migrate::DataMigrate(scrambler::ScrambleText("{}", "otherkey"), kKey, record, kNow),
            Migrate::Outcome::Unreadable);
  EXPECT_TRUE(!record.firstPlay && record.btnHomeClicked);
  EXPECT_EQ(record.tutorialIdx, -1);
}

TEST(CloudFormats, IgnoreBadCompletionMembers) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "{}"},
      {"[1]", "{}"},
      {R"({"45":2,"0":1})", R"({"0":1,"45":2})"},
      {R"({"366":1,"-1":1,"x":1,"3x":1,"4":"two","5":-1,"6":9999999999,"365":7})", R"({"365":7})"},
  };
  for (const auto& [text, kept] : cases) EXPECT_EQ(ConvertCompleteToJson(ConvertStrToList(text)), kept);
}

TEST(CloudFormats, DateStampCountsFromTheLocalEpoch) {
  const test::ScopedEnvironment zone("TZ", "Asia/Tokyo");
  EXPECT_EQ(ConvertDateTimeToLong(kNow), kNow.AddHours(-9).UnixMillis());
  EXPECT_EQ(ConvertLongToDateTime(ConvertDateTimeToLong(kNow)), kNow);
}

TEST(SavedDates, TurnUnixMillisecondsIntoUtcDaysWithinTheCalendarsYears) {
  const struct {
    std::int64_t milliseconds;
    DateTime day;
  } days[] = {
      {86'399'999, DateTime::Utc(1970, 1, 1)},
      {86'400'000, DateTime::Utc(1970, 1, 2)},
      {-1, DateTime::Utc(1969, 12, 31)},
      {DateTime::MinValue().UnixMillis(), DateTime::Utc(1, 1, 1)},
      {DateTime::Utc(9999, 12, 31, 23, 59, 59).UnixMillis() + 999, DateTime::Utc(9999, 12, 31)},
  };
  for (const auto& [milliseconds, day] : days) {
    SCOPED_TRACE(milliseconds);
    EXPECT_EQ(GetDateFromMilliseconds(milliseconds), day);
    EXPECT_EQ(ConvertLongToDateTimeUtc(milliseconds).UnixMillis(), milliseconds);
    EXPECT_EQ(ConvertLongToDateTimeUtc(milliseconds).Kind(), DateTimeKind::Utc);
  }
  // A stamp that no clock has written is not taken for the first or the last day there is.
  for (const std::int64_t outside :
       {DateTime::MinValue().UnixMillis() - 1, DateTime::Utc(9999, 12, 31, 23, 59, 59).UnixMillis() + 1000,
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_THROW(ConvertLongToDateTimeUtc(outside), InvalidArgument) << outside;
  }
}

}  // namespace
}  // namespace zembrel::shell
