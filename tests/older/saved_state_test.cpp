#include "older/saved_state.h"

#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "boot/utils/scrambler.h"
#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "frame/deferred_actions.h"
#include "frame/frame_const.h"
#include "frame/global.h"
#include "older/panel_start.h"
#include "older/saved_file_fixture.h"
#include "puzzle/rules/block_type.h"
#include "support/engine/engine_test.h"
#include "support/unwritable_folder.h"

namespace zembrel::older {
namespace {

using Json = nlohmann::ordered_json;
using testing::ElementsAre;

constexpr auto kKey = "wqoxmtpe";
constexpr std::int64_t kDay = 86'400'000;

class OlderSavedState : public test::EngineTest {
 protected:
  static Json Saved() {
    Shared<DataFolder>().WaitUntilIdle();
    return Json::parse(boot::scrambler::ScrambleText(Shared<DataFolder>().Read(kSaveFile).value(), kKey));
  }
  static void WriteFile(std::string_view content) {
    Shared<DataFolder>().Write(kSaveFile, std::string(content));
    Shared<DataFolder>().WaitUntilIdle();
  }
  static void Write(const Json& record) { WriteFile(boot::scrambler::ScrambleText(record.dump(), kKey)); }
  // The state that a launch reads from a file that holds only `record`.
  static std::shared_ptr<AttrGameGlobal> LoadedFrom(const Json& record) {
    Shared<DataFolder>().Remove("Temp");
    Write(record);
    return AttrGameGlobal::Standalone(true);
  }
};

// The file that the older build wrote while its state was a plain record loads into the attribute host with every
// value, and a save writes the same record back.
TEST_F(OlderSavedState, AFileWrittenBeforeTheStateWasAnAttributeHostLoadsWithEveryValueIntact) {
  WriteFile(fixtures::kFileOfAPlainRecord);
  const Json before = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  AttrGameGlobal& state = State();
  EXPECT_FALSE(state.firstPlay);
  EXPECT_EQ(state.classicBestScore, 4321);
  EXPECT_EQ(state.classicPlayCount, 37);
  EXPECT_EQ(state.timestampLastAppearRateUs, 1767000000123);
  EXPECT_FALSE(state.soundON);
  EXPECT_TRUE(state.bgmON);
  EXPECT_TRUE(state.btnHomeClicked);
  EXPECT_TRUE(state.btnAdventureClicked);
  EXPECT_TRUE(state.hasNewRecordExcludeFirstTime);
  EXPECT_EQ(TextIn(state.language), "DE");
  std::vector<int> completes(kDaysInCompletes, 0);
  completes[0] = 2;
  completes[45] = 1;
  completes[363] = 3;
  EXPECT_EQ(*state.completes, completes);
  EXPECT_FALSE(state.findSaveInLastYear);
  EXPECT_EQ(state.gemCollectCount, 512);
  EXPECT_EQ(state.timestampStartGame, 1735689600000);
  EXPECT_THAT(*state.otherGamesClicked, ElementsAre(0, 0, 0));
  EXPECT_EQ(state.timestampForLastPlayClassic, 0);

  const std::optional<SavedGame> game = GameOf(state);
  ASSERT_TRUE(game);
  int occupied = 0;
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) occupied += game->board[Cell{x, y}].occupied ? 1 : 0;
  }
  EXPECT_EQ(occupied, 3);
  EXPECT_EQ((game->board[Cell{0, 0}].blockType), "red");
  EXPECT_EQ((game->board[Cell{3, 4}].blockType), "blue");
  EXPECT_EQ((game->board[Cell{7, 7}].blockType), "gem_green");
  ASSERT_EQ(game->trays.size(), 3U);
  // The file's gem stands at (1, 0), beside the cells of its 4_T_1: the tray is read, and left empty.
  EXPECT_TRUE(game->trays[0].shape.empty());
  EXPECT_EQ(game->trays[0].blockType, "yellow");
  EXPECT_TRUE(game->trays[0].used);
  EXPECT_EQ(game->trays[0].gemType, "green");
  EXPECT_EQ(game->trays[0].gemPos, (Cell{1, 0}));
  EXPECT_EQ(game->trays[1].shape, *GetShapeByName("1_D_1"));
  EXPECT_TRUE(game->trays[1].used);
  EXPECT_EQ(game->trays[2].blockType, "orange");
  EXPECT_EQ(game->gameData.normalScore, 780);
  EXPECT_TRUE(game->gameData.enableDrag);
  EXPECT_EQ(game->gameData.leftReviveTimes, 3);
  EXPECT_EQ(game->gameData.noCombo, 1);
  EXPECT_EQ(game->gameData.combo, 2);
  EXPECT_THAT(game->gameData.fixedShapeNames, ElementsAre("4_T_1", "1_D_1"));
  EXPECT_EQ(game->gameData.fixedIdx, 1);
  ASSERT_TRUE(game->classicData);
  EXPECT_TRUE(game->classicData->newRecord);
  EXPECT_FALSE(game->gemModeData);
  EXPECT_FALSE(game->scoreModeData);
  EXPECT_EQ(game->tutorialIdx, kNoTutorial);

  state.classicPlayCount++;
  state.Save();
  Json after = Saved();
  EXPECT_EQ(after["classicPlayCount"], 38);
  after["classicPlayCount"] = 37;
  // The first tray is written as it was read, empty; the rest of the file is as the older build wrote it.
  Json& firstTray = after["bottomMatrixDatas"][0];
  EXPECT_EQ(firstTray["shape"], Json::array());
  EXPECT_EQ(firstTray["used"], true);
  firstTray["shape"] = before["bottomMatrixDatas"][0]["shape"];
  firstTray["used"] = false;
  for (const char* stamp : {"timestampSave", "timestampForResetGamesClicked"}) {
    EXPECT_EQ(after[stamp], before[stamp]) << stamp << ": the clock has not moved";
  }
  EXPECT_EQ(after.dump(), before.dump());
}

TEST_F(OlderSavedState, TheStateIsOneHostWhoseElementsAreItsFieldsWithTheirInitialValues) {
  AttrGameGlobal& state = State();
  EXPECT_EQ(&State(), &state);
  EXPECT_THAT(state.GetContainedElementNames(),
              ElementsAre("version", "volumeFactor", "volumeON", "bgmON", "soundON", "firstPlay", "classicBestScore",
                          "classicPlayCount", "btnHomeClicked", "btnAdventureClicked", "timestampLastAppearRateUs",
                          "hasNewRecordExcludeFirstTime", "gemCollectCount", "timestampStartGame", "completes",
                          "mainMatrixData", "bottomMatrixDatas", "gameData", "classicData", "gemModeData",
                          "scoreModeData", "tutorialIdx", "language", "dayAdWatched", "otherGamesClicked",
                          "timestampForResetGamesClicked", "timestampForLastPlayClassic"));
  // A field is its element: a write through one is read through the other.
  state.classicBestScore = 250;
  EXPECT_EQ(state.GetElementValByName<int>("classicBestScore", -1), 250);
  state.GetElementByName("classicPlayCount")->Set<int>(9);
  EXPECT_EQ(state.classicPlayCount, 9);

  const std::int64_t now = frame::GetTimestampForNow();
  EXPECT_TRUE(state.firstPlay);
  EXPECT_EQ(TextIn(state.version), "6");
  EXPECT_EQ(state.volumeFactor, 1.0f);
  EXPECT_TRUE(state.volumeON);
  EXPECT_EQ(state.timestampStartGame, now);
  EXPECT_EQ(state.timestampForResetGamesClicked, now);
  EXPECT_EQ(state.completes->size(), 366U);
  ASSERT_EQ(state.dayAdWatched->size(), 366U);
  state.dayAdWatched[365] = true;  // 31 December of a leap year
  EXPECT_THAT(*state.otherGamesClicked, ElementsAre(0, 0, 0));
  EXPECT_EQ(TextIn(state.language), "");
  EXPECT_FALSE(GameOf(state));
  const int switches[] = {state.interADInterval,  state.FirstGameWithEmptyBoard, state.ClassicDifficultyConfig,
                          state.RandomUsePutable, state.EnterGameAnimation,      state.CustomizeVFX,
                          state.PixelArtBoard,    state.NativeADSwitch,          state.ShowBgInter};
  EXPECT_THAT(switches, ElementsAre(0, 1, 0, 1, 1, 1, 1, 1, 0));

  // The host's own save leaves out the two that the older build keeps for the launch only.
  const Json generic = Json::parse(state.SaveToString());
  EXPECT_TRUE(generic["firstPlay"].is_null());
  EXPECT_TRUE(generic["dayAdWatched"].is_null());
  EXPECT_EQ(generic["classicBestScore"]["Val"], 250);

  // The frame asks the pool for the sound settings, which the records give from the state.
  LoadLaunchRecords();
  state.volumeON = false;
  state.volumeFactor = 0.5f;
  const frame::Global& pool = frame::Global::Its();
  EXPECT_FALSE(pool.ProviderFromPool<bool>(frame::FrameConst::GlobalKey::volumeON)());
  EXPECT_EQ(pool.ProviderFromPool<float>(frame::FrameConst::GlobalKey::volumeFactor)(), 0.5f);
  EXPECT_EQ(pool.ProviderFromPool<bool>(frame::FrameConst::GlobalKey::soundON)(), true);

  // A refresh resets what has a provider and writes the initial values again.
  state.soundON = false;
  state.RefreshOnNextUse();
  EXPECT_TRUE(State().soundON);
  EXPECT_TRUE(State().volumeON);
  EXPECT_EQ(State().classicBestScore, 250) << "no provider, and no file to read";
}

TEST_F(OlderSavedState, TheRecordHoldsItsMembersInTheirOrderWithNullsForNoGame) {
  State().firstPlay = false;
  State().classicBestScore = 700;
  SaveState(State(), nullptr);
  const Json saved = Saved();
  std::vector<std::string> members;
  for (const auto& [name, value] : saved.items()) members.push_back(name);
  EXPECT_THAT(
      members,
      ElementsAre("version", "classicBestScore", "classicPlayCount", "btnHomeClicked", "btnAdventureClicked",
                  "timestampAppearRateUs", "hasNewRecordExcludeFirstTime", "gemCollectCount", "timestampStartGame",
                  "timestampSave", "completes", "mainMatrixData", "bottomMatrixDatas", "gameData", "classicData",
                  "gemModeData", "scoreModeData", "tutorialIdx", "language", "otherGamesClicked",
                  "timestampForResetGamesClicked", "timestampForLastPlayClassic", "bgmON", "soundON", "firstPlay"));
  EXPECT_EQ(saved["version"], 6);
  EXPECT_TRUE(saved["mainMatrixData"].is_null());
  EXPECT_TRUE(saved["scoreModeData"].is_null());
  EXPECT_EQ(saved.dump().find(' '), std::string::npos) << "compact";

  const std::shared_ptr<AttrGameGlobal> loaded = AttrGameGlobal::Standalone(true);
  EXPECT_FALSE(GameOf(*loaded)) << "no game to go on with";
  EXPECT_EQ(loaded->classicBestScore, 700);
  EXPECT_FALSE(loaded->firstPlay);
}

TEST_F(OlderSavedState, ARecordOfAnEarlierVersionBringsOnlyWhatItsVersionHad) {
  const std::int64_t now = frame::GetTimestampForNow();
  const std::int64_t thisYear = DateTime::FromUnixMillis(now).ToLocalTime().Year();
  const std::int64_t lastYear = DateTime::Local(thisYear - 1, 12, 31, 12).UnixMillis();
  const struct {
    int version;
    std::int64_t savedAt;
    int completes;  // what day 0 holds after the load
    int gems;
    bool started;  // the first launch is taken from the record
    std::string language;
    int sisterMark;  // the first sister game's mark, saved 20 hours ago
    std::int64_t lastClassic;
  } cases[] = {{1, now, 0, 0, false, "", 0, 0},       {2, now, 3, 0, true, "", 0, 0},
               {3, now, 3, 40, true, "FR", 0, 0},     {5, now, 3, 40, true, "FR", 1, 0},
               {6, now, 3, 40, true, "FR", 1, 5'000}, {6, lastYear, 0, 40, true, "FR", 1, 5'000}};
  for (const auto& c : cases) {
    std::vector<int> completes(366, 0);
    completes[0] = 3;
    Write({{"version", c.version},
           {"classicBestScore", 900},
           {"gemCollectCount", 40},
           {"timestampStartGame", 1'000},
           {"timestampSave", c.savedAt},
           {"completes", completes},
           {"language", "FR"},
           {"otherGamesClicked", {1, 0, 1}},
           {"timestampForResetGamesClicked", now - 20 * 3'600'000},
           {"timestampForLastPlayClassic", 5'000}});
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_EQ(state->classicBestScore, 900) << c.version;
    EXPECT_EQ(state->completes->size(), 366U) << c.version;
    EXPECT_EQ(state->completes[0], c.completes) << c.version << " saved at " << c.savedAt;
    EXPECT_EQ(state->findSaveInLastYear, c.savedAt == lastYear) << c.version;
    EXPECT_EQ(state->gemCollectCount, c.gems) << c.version;
    EXPECT_EQ(state->timestampStartGame == 1'000, c.started) << c.version;
    EXPECT_EQ(TextIn(state->language), c.language) << c.version;
    EXPECT_EQ(state->otherGamesClicked[0], c.sisterMark) << c.version;
    EXPECT_EQ(state->timestampForLastPlayClassic, c.lastClassic) << c.version;
  }
}

// A clock set ahead and then put right leaves stamps in the future: the daily wins of a save stamped next year stay.
// The first launch stays as stamped, late or not: the clock now cannot tell a stamp made ahead from a clock behind.
TEST_F(OlderSavedState, StampsFromAClockSetAheadKeepTheDailyWinsAndTodayOpen) {
  const std::int64_t now = frame::GetTimestampForNow();
  const int thisYear = DateTime::FromUnixMillis(now).ToLocalTime().Year();
  const std::int64_t nextYear = DateTime::Local(thisYear + 1, 1, 1, 12).UnixMillis();
  const struct {
    std::int64_t savedAt;
    std::int64_t startedAt;
    bool keepsWins;
    std::int64_t started;  // after the load
  } cases[] = {{now, now - kDay, true, now - kDay},
               {nextYear, now - kDay, true, now - kDay},
               {now, now + 30 * kDay, true, now + 30 * kDay},
               {nextYear, nextYear, true, nextYear},
               {DateTime::Local(thisYear - 1, 12, 31, 12).UnixMillis(), now - kDay, false, now - kDay}};
  for (const auto& c : cases) {
    std::vector<int> completes(kDaysInCompletes, 0);
    completes[4] = 2;
    Write(
        {{"version", 6}, {"timestampStartGame", c.startedAt}, {"timestampSave", c.savedAt}, {"completes", completes}});
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_EQ(state->completes[4], c.keepsWins ? 2 : 0) << c.savedAt;
    EXPECT_EQ(state->findSaveInLastYear, !c.keepsWins) << c.savedAt;
    EXPECT_EQ(state->timestampStartGame, c.started) << c.startedAt;
  }
}

// A launch on a clock set back, and a save made then, leave the first launch where it was: taken as the wrong now, it
// would open every daily challenge back to that date once the clock is put right.
TEST_F(OlderSavedState, AClockSetBackForOneLaunchLeavesTheFirstLaunchWhereItWas) {
  const std::int64_t now = frame::GetTimestampForNow();
  Write({{"version", 6}, {"timestampStartGame", now - 10 * kDay}, {"timestampSave", now}});
  Shared<VirtualClock>().SetNow(DateTime::FromUnixMillis(now - 50 * kDay).TimePoint());
  const std::shared_ptr<AttrGameGlobal> behind = AttrGameGlobal::Standalone(true);
  EXPECT_EQ(behind->timestampStartGame, now - 10 * kDay);
  behind->classicBestScore = 7;
  behind->Save();
  Shared<DataFolder>().WaitUntilIdle();
  Shared<VirtualClock>().SetNow(DateTime::FromUnixMillis(now).TimePoint());
  EXPECT_EQ(AttrGameGlobal::Standalone(true)->timestampStartGame, now - 10 * kDay);
}

// A member of the wrong type outside the game is read as missing: the rest of the record stays, with a copy kept.
TEST_F(OlderSavedState, OneMemberOfTheWrongTypeKeepsTheRestOfTheRecord) {
  const Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  for (const char* member : {"soundON", "tutorialIdx", "timestampForLastPlayClassic"}) {
    DataFolder& folder = Shared<DataFolder>();
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    Json damaged = plain;
    damaged[member] = "x";
    Write(damaged);
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_EQ(state->classicBestScore, 4321) << member;
    EXPECT_EQ((*state->completes)[363], 3) << member;
    EXPECT_TRUE(GameOf(*state)) << member;
    EXPECT_TRUE(folder.Read(std::string(kSaveFile) + ".bad")) << member;
  }
}

// A number past the range of its member's type is read as missing, as a member of the wrong type is; in the running
// game it costs the game alone. A stamp at the far end of the range is still a stamp.
TEST_F(OlderSavedState, ANumberPastItsMembersRangeCostsOnlyThatMember) {
  const Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  const struct {
    const char* member;
    Json value;
  } cases[] = {{"classicPlayCount", 3'000'000'000U},
               {"classicPlayCount", 1e300},
               {"gemCollectCount", -3e9},
               {"completes", {1, 4e9}},
               {"timestampForLastPlayClassic", 1e19},
               // Whole numbers of 2^63 or more, which the reader holds unsigned and would wrap round to a stamp
               // before every other.
               {"timestampAppearRateUs", 9'223'372'036'854'775'808ULL},
               {"timestampStartGame", 18'446'744'073'709'551'615ULL},
               {"gameData", {{"normalScore", 1e300}}},
               {"bottomMatrixDatas", {{{"shape", {{{"Item1", 4'294'967'297LL}, {"Item2", 0}}}}}}}};
  for (const auto& c : cases) {
    Json damaged = plain;
    damaged[c.member] = c.value;
    const std::shared_ptr<AttrGameGlobal> state = LoadedFrom(damaged);
    const std::string member = c.member;
    const bool inGame = member == "gameData" || member == "bottomMatrixDatas";
    EXPECT_EQ(state->classicBestScore, 4321) << c.value;
    EXPECT_EQ(state->classicPlayCount, member == "classicPlayCount" ? 0 : 37) << c.value;
    EXPECT_EQ(state->gemCollectCount, member == "gemCollectCount" ? 0 : 512) << c.value;
    EXPECT_EQ((*state->completes)[363], member == "completes" ? 0 : 3) << c.value;
    EXPECT_EQ(state->timestampLastAppearRateUs, member == "timestampAppearRateUs" ? 0 : 1767000000123) << c.value;
    EXPECT_EQ(state->timestampStartGame == 1735689600000, member != "timestampStartGame") << c.value;
    EXPECT_EQ(GameOf(*state).has_value(), !inGame) << c.value;
    EXPECT_TRUE(Shared<DataFolder>().Read(std::string(kSaveFile) + ".bad")) << c.value;
  }

  const std::int64_t now = frame::GetTimestampForNow();
  const std::shared_ptr<AttrGameGlobal> state =
      LoadedFrom({{"version", 6},
                  {"otherGamesClicked", {1, 1, 0}},
                  {"timestampForResetGamesClicked", std::numeric_limits<std::int64_t>::min() + 1}});
  EXPECT_EQ(*state->otherGamesClicked, std::vector<int>({0, 0, 0}));
  EXPECT_EQ(state->timestampForResetGamesClicked, now);
}

// A count below none, or so near the top of an int that the next game's end would run past it, is held within the
// counts' range: none below zero, at most a thousand million. The rest of the record stays as it is.
TEST_F(OlderSavedState, ACountBelowNoneOrAtTheTopOfItsNumbersIsHeldInTheCountsRange) {
  const Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  const struct {
    const char* member;
    Json value;
    int read;
  } cases[] = {{"classicPlayCount", std::numeric_limits<int>::max(), 1'000'000'000},
               {"classicPlayCount", -6, 0},
               {"classicBestScore", -2400, 0},
               {"gemCollectCount", std::numeric_limits<int>::max(), 1'000'000'000},
               {"completes", {-3, 2}, 0}};
  for (const auto& c : cases) {
    Json damaged = plain;
    damaged[c.member] = c.value;
    const std::shared_ptr<AttrGameGlobal> state = LoadedFrom(damaged);
    const std::string member = c.member;
    const auto expect = [&](const char* name, int value, int kept) {
      EXPECT_EQ(value, member == name ? c.read : kept) << name << " read from " << c.value;
    };
    expect("classicPlayCount", state->classicPlayCount, 37);
    expect("classicBestScore", state->classicBestScore, 4321);
    expect("gemCollectCount", state->gemCollectCount, 512);
    expect("completes", (*state->completes)[0], 2);
    EXPECT_TRUE(GameOf(*state).has_value()) << c.value;
  }
}

// The numbers of a game as the record names them, and whether each tray holds a piece.
Json NumbersOf(const SavedGame& game) {
  const GameData& data = game.gameData;
  Json trays = Json::array();
  for (const BottomMatrixData& tray : game.trays) trays.push_back({{"used", tray.used}});
  return {{"gameData",
           {{"normalScore", data.normalScore},
            {"noCombo", data.noCombo},
            {"combo", data.combo},
            {"leftReviveTimes", data.leftReviveTimes},
            {"fixedIdx", data.fixedIdx}}},
          {"scoreModeData", {{"targetScore", game.scoreModeData ? game.scoreModeData->targetScore : 0}}},
          {"gemModeData",
           {{"targetGemLeft", game.gemModeData ? game.gemModeData->targetGemLeft : std::vector<int>{}},
            {"targetGemNeed", game.gemModeData ? game.gemModeData->targetGemNeed : std::vector<int>{}}}},
          {"tutorialIdx", game.tutorialIdx},
          {"bottomMatrixDatas", trays}};
}

// The running game's numbers are held in their ranges too, so that play can go on adding to them: a score or a count
// of placements without a clear as a count, a combo from none to ten thousand, revives from none to a hundred, a daily
// level's targets from none (its score from one) to five thousand. A tutorial step that there is not is no step, a
// gem off its tray's grid or beside its piece's cells leaves that tray empty, and more gem targets than there are gems
// cost the game alone. The rest of the game stays as it is.
TEST_F(OlderSavedState, TheRunningGamesNumbersAreHeldInTheirRanges) {
  Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  plain["scoreModeData"] = {{"targetScore", 900}};
  plain["gemModeData"] = {
      {"targetGemTypes", {"gem_red", "gem_blue"}}, {"targetGemLeft", {3, 2}}, {"targetGemNeed", {3, 2}}};
  plain["bottomMatrixDatas"][0]["gemPos"] = {{"Item1", 2}, {"Item2", 3}};  // on its T's top cell
  const Json asLeft = NumbersOf(GameOf(*LoadedFrom(plain)).value());
  ASSERT_EQ(asLeft["gameData"]["normalScore"], 780);
  ASSERT_EQ(asLeft["bottomMatrixDatas"][0]["used"], false);
  constexpr int kTop = std::numeric_limits<int>::max();
  constexpr int kBottom = std::numeric_limits<int>::min();
  const struct {
    const char* at;  // where in the record the crafted value goes
    Json value;
    Json read;                     // what the game holds there; null: the game is not read
    const char* readAt = nullptr;  // where it holds it, when not at the same place
  } cases[] = {
      {"/gameData/normalScore", kTop, 1'000'000'000},
      {"/gameData/normalScore", -780, 0},
      {"/gameData/noCombo", kTop, 1'000'000'000},
      {"/gameData/noCombo", -1, 0},
      {"/gameData/combo", kTop, 10'000},
      {"/gameData/combo", kBottom, -1},
      {"/gameData/leftReviveTimes", kTop, 100},
      {"/gameData/leftReviveTimes", kBottom, 0},
      {"/scoreModeData/targetScore", kTop, 5'000},
      {"/scoreModeData/targetScore", kBottom, 1},
      {"/gemModeData/targetGemLeft", {kTop, -4}, {5'000, 0}},
      {"/gemModeData/targetGemNeed", {kBottom, kTop}, {0, 5'000}},
      {"/gemModeData/targetGemTypes", std::vector<std::string>(puzzle::kGemTypes.size() + 1, "gem_red"), nullptr},
      {"/tutorialIdx", 3, -1},
      {"/tutorialIdx", -2, -1},
      {"/bottomMatrixDatas/0/gemPos", {{"Item1", kBottom}, {"Item2", 0}}, true, "/bottomMatrixDatas/0/used"},
      {"/bottomMatrixDatas/0/gemPos", {{"Item1", 1}, {"Item2", 0}}, true, "/bottomMatrixDatas/0/used"}};
  for (const auto& c : cases) {
    Json damaged = plain;
    damaged[Json::json_pointer(c.at)] = c.value;
    const std::shared_ptr<AttrGameGlobal> state = LoadedFrom(damaged);
    const std::optional<SavedGame> game = GameOf(*state);
    EXPECT_EQ(game.has_value(), !c.read.is_null()) << c.at << " " << c.value;
    EXPECT_EQ(state->classicBestScore, 4321) << c.at << " " << c.value;
    if (!game || c.read.is_null()) continue;
    Json expected = asLeft;
    expected[Json::json_pointer(c.readAt ? c.readAt : c.at)] = c.read;
    EXPECT_EQ(NumbersOf(*game), expected) << c.at << " " << c.value;
  }
}

// A number that the game reads as a float keeps its fraction: the running game with it stays, and no copy is made.
TEST_F(OlderSavedState, AFractionInAFloatMemberOfTheGameKeepsTheGame) {
  const Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  for (const char* member : {"adjoinScreenLenX", "adjoinScreenLenY"}) {
    Json record = plain;
    record["mainMatrixData"][member] = 88.5;
    const std::shared_ptr<AttrGameGlobal> state = LoadedFrom(record);
    EXPECT_TRUE(GameOf(*state).has_value()) << member;
    EXPECT_FALSE(Shared<DataFolder>().Exists(std::string(kSaveFile) + ".bad")) << member;
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
}

// A save that the disk refuses is made again at the next save, though the state has not changed since: the file
// must not keep the state before it for good.
TEST_F(OlderSavedState, ASaveThatFailedIsMadeAgainAtTheNextSave) {
  AttrGameGlobal& state = State();
  state.Save();
  DataFolder& folder = Shared<DataFolder>();
  folder.WaitUntilIdle();
  // "Temp" as a file leaves no folder for the save.
  folder.Remove("Temp");
  folder.Write("Temp", "");
  state.classicBestScore = 2600;
  state.Save();
  EXPECT_FALSE(folder.Flush());
  folder.Poll();
  folder.Remove("Temp");
  state.Save();
  folder.WaitUntilIdle();
  ASSERT_TRUE(folder.Read(kSaveFile));
  EXPECT_EQ(Saved()["classicBestScore"], 2600);
}

// A host's watcher that fails (its own record's disk, a service that is gone) costs neither the older file's write nor
// the caller's save: the file holds the state, the failure is logged, and the watcher still sees every save.
TEST_F(OlderSavedState, AWatcherThatFailsLeavesTheFileWrittenAndTheSaveGoingOn) {
  AttrGameGlobal& state = State();
  int watched = 0;
  AttrGameGlobal::OnSave() = [&](const AttrGameGlobal& saved) {
    ++watched;
    EXPECT_EQ(saved.classicBestScore, 3100);
    throw std::runtime_error("the record cannot be written");
  };
  state.classicBestScore = 3100;
  EXPECT_NO_THROW(state.Save());
  AttrGameGlobal::OnSave() = nullptr;
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(Saved()["classicBestScore"], 3100);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("the record cannot be written")));
}

// However often the play screen saves while the disk refuses, the failure is reported once; the save that the disk
// takes at last writes the state, and a later refusal is reported again.
TEST_F(OlderSavedState, ASaveThatTheDiskKeepsRefusingIsReportedOnceUntilOneLands) {
  AttrGameGlobal& state = State();
  DataFolder& folder = Shared<DataFolder>();
  const auto saveTimes = [&](int times) {
    for (int save = 0; save < times; ++save) {
      state.Save();
      folder.WaitUntilIdle();
      folder.Poll();
    }
  };
  const auto refuse = [&] {
    folder.Remove("Temp");
    folder.Write("Temp", "");
  };
  for (const int score : {2600, 2700}) {
    refuse();
    state.classicBestScore = score;
    saveTimes(5);
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("Not a directory"))) << score;
    folder.Remove("Temp");
    saveTimes(1);
    EXPECT_EQ(Saved()["classicBestScore"], score);
  }
}

// A file that is there but fails to be read (a failing disk or network home, no right to read it) may still hold the
// player's records: the state starts as a first play without stopping the start, and the file stays in place while
// the run has nothing to save. Before the run's first write it moves aside whole, never removed, so that what the
// player gains in that run is kept, where before no save of the run was written. Where it cannot move aside, nothing
// is written over it, once reported, and the first save that can move it writes the whole run.
TEST_F(OlderSavedState, AFileThatFailsToBeReadIsKeptAsideBeforeTheRunsFirstWrite) {
  namespace fs = std::filesystem;
  DataFolder& folder = Shared<DataFolder>();
  const fs::path file = folder.PathOf(kSaveFile);
  const fs::path kept = file.string() + ".unread";
  const auto saveAndSettle = [&](AttrGameGlobal& state) {
    state.Save();
    folder.WaitUntilIdle();
    folder.Poll();
    Wait(0.1);
  };
  for (const bool movable : {true, false}) {
    SCOPED_TRACE(movable ? "in a folder that takes a new name" : "in a folder that takes none");
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    fs::create_directories(file.parent_path());
    // Reading it fails as a failing disk's would.
    fs::create_symlink("/proc/self/mem", file);
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_TRUE(state->firstPlay);
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("kept aside under another name")));
    Wait(3);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "a run that saves nothing leaves it for a later start";
    state->classicBestScore = 120;
    state->gemCollectCount = 7;
    if (!movable) {
      const test::UnwritableFolder locked(file.parent_path());
      if (!locked.Holds()) GTEST_SKIP() << "making a folder unwritable takes a right that this process lacks";
      for (int save = 0; save < 3; ++save) saveAndSettle(*state);
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "nothing is written over it";
      EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("not written over until it is kept aside")));
      state->classicBestScore = 130;
    }
    saveAndSettle(*state);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kept))) << "the file that could not be read is kept whole";
    EXPECT_EQ(fs::read_symlink(kept), "/proc/self/mem");
    const Json saved = Saved();
    EXPECT_EQ(saved["classicBestScore"], movable ? 120 : 130);
    EXPECT_EQ(saved["gemCollectCount"], 7);
    // The next launch reads what the run saved.
    EXPECT_EQ(AttrGameGlobal::Standalone(true)->classicBestScore, movable ? 120 : 130);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
  }
}

// A read that fails only once (a disk or network home that comes back) must not cost the player the records: once the
// file reads by the run's first write, nothing of this run, begun as a first play, is written over it, nothing is moved
// aside, and the next start reads the records, where before it was moved aside and replaced by the first play. What it
// reads then as no record is damaged, and moves aside before the run's write as one that cannot be read does.
TEST_F(OlderSavedState, AFileThatReadsAgainByTheRunsFirstWriteIsLeftForTheNextStart) {
  namespace fs = std::filesystem;
  DataFolder& folder = Shared<DataFolder>();
  const fs::path file = folder.PathOf(kSaveFile);
  const fs::path kept = file.string() + ".bad";
  const std::string damaged = boot::scrambler::ScrambleText("{\"classicBestScore\": 43", kKey);
  for (const bool holdsARecord : {false, true}) {
    SCOPED_TRACE(holdsARecord ? "a record" : "a damaged text");
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    fs::create_directories(file.parent_path());
    fs::create_symlink("/proc/self/mem", file);
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    ASSERT_TRUE(state->firstPlay);
    TakeLog(LogLevel::Error);
    fs::remove(file);
    const std::string before = holdsARecord ? std::string(fixtures::kFileOfAPlainRecord) : damaged;
    WriteFile(before);
    const int best = holdsARecord ? 130 : 120;  // each run has a state of its own to write
    state->classicBestScore = best;
    for (int save = 0; save < 3; ++save) {
      state->Save();
      folder.WaitUntilIdle();
      folder.Poll();
    }
    EXPECT_EQ(fs::exists(kept), !holdsARecord);
    EXPECT_TRUE(folder.Read(std::string(kSaveFile) + (holdsARecord ? "" : ".bad")) == before)
        << "what the file held stays whole";
    if (holdsARecord) {
      EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("can be read again")));
    }
    EXPECT_EQ(AttrGameGlobal::Standalone(true)->classicBestScore, holdsARecord ? 4321 : best);
    TakeLog(LogLevel::Error);
  }
}

// The file that could not be read when a run began as a first play, and moved aside before that run's first write, is
// read again at each start: once it reads (a disk or network home that came back), it takes its place back and the
// player has the records again, with what the run gained (a higher best score, a day won), what the run wrote being
// kept aside, where before it stayed aside where nothing read it, and then the run's gains in its place. So it does
// when the run's write failed after the move, which had left no file at all.
TEST_F(OlderSavedState, AFileThatCouldNotBeReadTakesItsPlaceBackAtTheFirstStartThatReadsIt) {
  namespace fs = std::filesystem;
  DataFolder& folder = Shared<DataFolder>();
  const fs::path file = folder.PathOf(kSaveFile);
  const std::string unread = std::string(kSaveFile) + ".unread";
  // A folder where the write puts its text before it takes the file's place: the write fails, and nothing else.
  const fs::path writesThrough = file.string() + ".tmp";
  for (const bool isWriteRefused : {false, true}) {
    SCOPED_TRACE(isWriteRefused ? "the run's write refused after the move" : "the run's write landed");
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    fs::create_directories(file.parent_path());
    fs::create_symlink("/proc/self/mem", file);
    const std::shared_ptr<AttrGameGlobal> run = AttrGameGlobal::Standalone(true);
    ASSERT_TRUE(run->firstPlay);
    run->classicBestScore = isWriteRefused ? 130 : 5000;  // each run has a state of its own to write
    (*run->completes)[0] = 1;
    (*run->completes)[100] = 4;
    if (isWriteRefused) fs::create_directories(writesThrough / "inside");
    run->Save();
    folder.WaitUntilIdle();
    folder.Poll();
    fs::remove_all(writesThrough);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.PathOf(unread))));
    EXPECT_EQ(fs::exists(file), !isWriteRefused);
    TakeLog(LogLevel::Error);

    // A start while it still cannot be read goes on with what the run wrote, and leaves it.
    EXPECT_EQ(AttrGameGlobal::Standalone(true)->classicBestScore, isWriteRefused ? 0 : 5000);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.PathOf(unread))));

    fs::remove(folder.PathOf(unread));
    folder.Write(unread, std::string(fixtures::kFileOfAPlainRecord));
    const std::shared_ptr<AttrGameGlobal> back = AttrGameGlobal::Standalone(true);
    EXPECT_FALSE(back->firstPlay);
    EXPECT_EQ(back->classicBestScore, isWriteRefused ? 4321 : 5000);
    EXPECT_EQ(back->classicPlayCount, 37);
    std::vector<int> wins(kDaysInCompletes, 0);
    wins[0] = 2;
    wins[45] = 1;
    wins[100] = isWriteRefused ? 0 : 4;
    wins[363] = 3;
    EXPECT_EQ(*back->completes, wins);
    EXPECT_TRUE(GameOf(*back)) << "the record's own game";
    EXPECT_FALSE(folder.Exists(unread));
    if (isWriteRefused) {
      EXPECT_EQ(folder.Read(kSaveFile), fixtures::kFileOfAPlainRecord);
    } else {
      const std::string since =
          boot::scrambler::ScrambleText(folder.Read(std::string(kSaveFile) + ".bad").value(), kKey);
      EXPECT_EQ(Json::parse(since)["classicBestScore"], 5000) << "what the run wrote is kept aside";
    }
    EXPECT_EQ(AttrGameGlobal::Standalone(true)->classicBestScore, isWriteRefused ? 4321 : 5000)
        << "it stays in its place";
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
  }
}

// What can never be read as the file (a folder or a pipe in its place, or a file in the place of its folder) is set
// aside whole: the player starts afresh, and the next save writes the file again, where before the start stopped with
// the read's error, or waited on the pipe for good. So is a link to nowhere in the place of its folder, under which
// every save failed.
TEST_F(OlderSavedState, WhatCanNeverBeReadAsTheFileIsSetAsideAndTheGameStartsAfresh) {
  namespace fs = std::filesystem;
  DataFolder& folder = Shared<DataFolder>();
  const struct {
    const char* inTheWay;
    const char* reason;
    std::function<void(const fs::path&)> put;
    std::function<bool(const fs::path&)> isKept;
  } cases[] = {
      {kSaveFile, "Is a directory", [](const fs::path& at) { fs::create_directories(at / "inner"); },
       [](const fs::path& kept) { return fs::is_directory(kept / "inner"); }},
      {"Temp", "Not a directory", [](const fs::path& at) { ReplaceFile(at, "notes"); },
       [](const fs::path& kept) { return ReadFileIfPresent(kept) == "notes"; }},
      {"Temp", "leads nowhere", [](const fs::path& at) { fs::create_symlink("Gone", at); },
       [](const fs::path& kept) { return fs::is_symlink(fs::symlink_status(kept)); }},
      {kSaveFile, "not a regular file",
       [](const fs::path& at) {
         fs::create_directories(at.parent_path());
         ASSERT_EQ(mkfifo(at.c_str(), S_IRUSR | S_IWUSR), 0);
       },
       [](const fs::path& kept) { return fs::is_fifo(fs::symlink_status(kept)); }},
  };
  int score = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string kept = std::string(c.inTheWay) + ".bad";
    folder.Remove("Temp");
    folder.Remove("Temp.bad");
    folder.WaitUntilIdle();
    c.put(folder.PathOf(c.inTheWay));
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_TRUE(state->firstPlay);
    EXPECT_THAT(TakeLog(LogLevel::Error),
                ElementsAre(testing::AllOf(testing::HasSubstr(c.reason), testing::HasSubstr("kept as " + kept))));
    EXPECT_TRUE(c.isKept(folder.PathOf(kept)));
    state->classicBestScore = ++score;
    state->Save();
    EXPECT_EQ(Saved()["classicBestScore"], score);
  }
}

// Nothing could be read from what stands there, so what cannot be set aside either (its folder may not be written)
// stays where it stands, and the player starts afresh, where before every start stopped.
TEST_F(OlderSavedState, WhatCanNeverBeReadAsTheFileAndCannotBeSetAsideStaysAndTheGameStartsAfresh) {
  namespace fs = std::filesystem;
  DataFolder& folder = Shared<DataFolder>();
  const struct {
    const char* inTheWay;
    const char* reason;
    std::function<void(const fs::path&)> put;
  } cases[] = {
      {kSaveFile, "Is a directory", [](const fs::path& at) { fs::create_directories(at / "inner"); }},
      {"Temp", "leads nowhere", [](const fs::path& at) { fs::create_symlink("Gone", at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    const fs::path at = folder.PathOf(c.inTheWay);
    c.put(at);
    {
      const test::UnwritableFolder locked(at.parent_path());
      if (!locked.Holds()) GTEST_SKIP() << "making a folder unwritable takes a right that this process lacks";
      EXPECT_TRUE(AttrGameGlobal::Standalone(true)->firstPlay);
    }
    EXPECT_THAT(TakeLog(LogLevel::Error),
                ElementsAre(testing::AllOf(testing::HasSubstr(c.reason), testing::HasSubstr("cannot be set aside"))));
    EXPECT_TRUE(fs::exists(fs::symlink_status(at)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at.string() + ".bad")));
  }
}

// A file that holds what cannot be read, whole or in part, in a folder that takes no new name, stays as it is: the game
// starts on what could be read, where before the start stopped. No save writes over it until a copy of it is kept,
// which the first save to land makes.
TEST_F(OlderSavedState, ADamagedFileThatCannotBeKeptAsideStaysUntilASaveCanKeepACopy) {
  namespace fs = std::filesystem;
  DataFolder& folder = Shared<DataFolder>();
  const Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  Json wrongType = plain, unreadableGame = plain;
  wrongType["soundON"] = "loud";
  unreadableGame["gameData"]["normalScore"] = "many";
  const struct {
    const char* what;
    std::string content;
    int best;  // as read
  } cases[] = {{"no record", std::string(fixtures::kFileOfAPlainRecord.substr(0, 900)), 0},
               {"a game that cannot be read", boot::scrambler::ScrambleText(unreadableGame.dump(), kKey), 4321},
               {"a member of the wrong type", boot::scrambler::ScrambleText(wrongType.dump(), kKey), 4321}};
  int best = 7000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Remove("Temp");
    WriteFile(c.content);
    const fs::path at = folder.PathOf(kSaveFile);
    std::shared_ptr<AttrGameGlobal> state;
    {
      const test::UnwritableFolder locked(at.parent_path());
      if (!locked.Holds()) GTEST_SKIP() << "making a folder unwritable takes a right that this process lacks";
      state = AttrGameGlobal::Standalone(true);
      EXPECT_EQ(state->classicBestScore, c.best);
      EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(testing::HasSubstr("left in place")));
      state->classicBestScore = ++best;
      state->Save();
      folder.WaitUntilIdle();
      folder.Poll();
      EXPECT_EQ(folder.Read(kSaveFile), c.content);
      TakeLog(LogLevel::Error);
    }
    state->Save();
    folder.WaitUntilIdle();
    EXPECT_EQ(folder.Read(std::string(kSaveFile) + ".bad"), c.content);
    EXPECT_EQ(Saved()["classicBestScore"], best);
  }
}

// The sister games' marks last one day to the millisecond.
TEST_F(OlderSavedState, TheSisterGamesMarksAreResetOnlyWhenMoreThanADayOld) {
  const std::int64_t now = frame::GetTimestampForNow();
  for (const std::int64_t age : {kDay, kDay + 1}) {
    Write({{"version", 6}, {"otherGamesClicked", {1, 1, 0}}, {"timestampForResetGamesClicked", now - age}});
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    const bool reset = age > kDay;
    EXPECT_EQ(*state->otherGamesClicked, reset ? std::vector<int>({0, 0, 0}) : std::vector<int>({1, 1, 0})) << age;
    EXPECT_EQ(state->timestampForResetGamesClicked, reset ? now : now - age) << age;
  }
}

// A file that is not a record is kept aside, whole, and the player starts afresh; an emptied or missing file is a
// first play.
TEST_F(OlderSavedState, ADamagedFileIsKeptAsideAndAnEmptyOrMissingOneIsAFirstPlay) {
  // Cut short, filled with zeros, and a scrambled text of another shape than a record.
  const std::string damaged = std::string(fixtures::kFileOfAPlainRecord.substr(0, 900));
  const std::string zeros(fixtures::kFileOfAPlainRecord.size(), '\0');
  const std::string list = boot::scrambler::ScrambleText(R"([4321, 37, "DE"])", kKey);
  const struct {
    std::optional<std::string> content;
    bool keptAside;
  } cases[] = {{damaged, true}, {zeros, true}, {list, true}, {"", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    DataFolder& folder = Shared<DataFolder>();
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    if (c.content) WriteFile(*c.content);
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_TRUE(state->firstPlay);
    EXPECT_EQ(state->classicBestScore, 0);
    EXPECT_EQ(state->completes->size(), 366U);
    EXPECT_FALSE(GameOf(*state));
    EXPECT_EQ(folder.Read(std::string(kSaveFile) + ".bad"), c.keptAside ? c.content : std::nullopt);
  }

  // A record whose running game cannot be read loses that game only: the best score, the counts and the daily wins
  // stay, a copy of the file is kept, and the next save writes them without the game.
  const Json plain = Json::parse(boot::scrambler::ScrambleText(fixtures::kFileOfAPlainRecord, kKey));
  const struct {
    const char* member;
    Json value;
  } games[] = {{"mainMatrixData", {{"matrix", {{{{"occupied", "yes"}}}}}}},
               {"bottomMatrixDatas", {{{"shape", "L"}}}},
               {"gameData", {{"normalScore", "lots"}}},
               {"gemModeData", {{"targetGemNeed", "many"}}}};
  int best = 5000;
  for (const auto& g : games) {
    DataFolder& folder = Shared<DataFolder>();
    folder.Remove("Temp");
    folder.WaitUntilIdle();
    Json damagedGame = plain;
    damagedGame[g.member] = g.value;
    Write(damagedGame);
    const std::shared_ptr<AttrGameGlobal> state = AttrGameGlobal::Standalone(true);
    EXPECT_FALSE(state->firstPlay) << g.member;
    EXPECT_EQ(state->classicBestScore, 4321) << g.member;
    EXPECT_EQ(state->classicPlayCount, 37) << g.member;
    EXPECT_EQ(state->gemCollectCount, 512) << g.member;
    EXPECT_EQ((*state->completes)[363], 3) << g.member;
    EXPECT_EQ(TextIn(state->language), "DE") << g.member;
    EXPECT_FALSE(GameOf(*state)) << g.member;
    EXPECT_EQ(folder.Read(std::string(kSaveFile) + ".bad"), boot::scrambler::ScrambleText(damagedGame.dump(), kKey))
        << g.member;
    state->classicBestScore = ++best;  // Unchanged from the last case's, the record would not be written again.
    state->Save();
    const Json saved = Saved();
    EXPECT_EQ(saved["classicBestScore"], best) << g.member;
    EXPECT_TRUE(saved["mainMatrixData"].is_null()) << g.member;
  }
  Shared<DataFolder>().Remove("Temp");

  WriteFile(fixtures::kFileOfAPlainRecord);
  SaveAndLoad::Its().Delete();
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_TRUE(AttrGameGlobal::Standalone(true)->firstPlay) << "after Delete";

  // A copy of the state takes its values from the state and leaves the file alone.
  State().classicBestScore = 60;
  WriteFile(damaged);
  const auto copy = std::static_pointer_cast<AttrGameGlobal>(State().GetCopied());
  EXPECT_EQ(copy->classicBestScore, 60);
  EXPECT_FALSE(Shared<DataFolder>().Exists(std::string(kSaveFile) + ".bad"));
}

}  // namespace
}  // namespace zembrel::older
