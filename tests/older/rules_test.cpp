#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/assets.h"
#include "engine/core/date_time.h"
#include "engine/core/random.h"
#include "frame/res_loader.h"
#include "older/calendar_month.h"
#include "older/game_const.h"
#include "older/main_matrix.h"
#include "older/map_reader.h"
#include "older/older_tables.h"
#include "older/piece_generator.h"
#include "older/rule_tables.h"
#include "os/temp_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel::older {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// A board of 8 by 8 drawn as text, the top row first: '#' a block, 'g' a preview ghost.
MainMatrix Board(const std::vector<std::string>& rows) {
  MainMatrix board(kMainLen, kMainLen, true, false);
  for (int row = 0; row < kMainLen; ++row) {
    for (int x = 0; x < kMainLen; ++x) {
      const char c = rows[row][x];
      const Cell pos{x, kMainLen - 1 - row};
      if (c == '#') SetBlockForSpecifiedMatrix(board, true, "red", pos);
      if (c == 'g') SetBlockForSpecifiedMatrix(board, false, "red", pos);
    }
  }
  return board;
}

MainMatrix FullExcept(std::vector<Cell> free) {
  MainMatrix board(kMainLen, kMainLen, true, false);
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) SetBlockForSpecifiedMatrix(board, true, "red", {x, y});
  }
  for (Cell pos : free) SetBlockForSpecifiedMatrix(board, false, std::nullopt, pos);
  return board;
}

int Cells(const Shape* shape) { return static_cast<int>(shape->size()); }

TEST(ShapeCatalogue, HoldsTheFortyOneShapesInOrderAndSharesThem) {
  const ShapeDict& dict = GetAllShapeDict();
  ASSERT_EQ(dict.size(), kShapeCount);
  EXPECT_EQ(dict.front().first, "1_D_1");
  EXPECT_EQ(dict.back().first, "9_D_1");
  EXPECT_THAT(*GetShapeByName("1_D_1"), ElementsAre(Cell{2, 2}));
  EXPECT_THAT(*GetShapeByName("5_L_1"), ElementsAre(Cell{1, 3}, Cell{1, 2}, Cell{1, 1}, Cell{2, 1}, Cell{3, 1}));
  EXPECT_EQ(GetShapeByName("7_D_1"), nullptr);
  EXPECT_EQ(GetShapeByName("4_T_1"), GetAllShapes()[15]);
  for (const auto& [name, shape] : dict) EXPECT_EQ(name.front() - '0', Cells(shape)) << name;
}

TEST(ShapeCatalogue, RandomShapesFollowTheClassWeights) {
  Random random(7);
  for (int i = 0; i < 500; ++i) EXPECT_GE(Cells(GetRandomShape(GetAllShapeDict(), kEmptyBoardChances, random)), 4);

  // Only class 2 is weighted and none is offered: the draw falls back to the whole dictionary.
  const ShapeDict small = {{"1_D_1", GetShapeByName("1_D_1")}, {"3_I_1", GetShapeByName("3_I_1")}};
  std::map<const Shape*, int> seen;
  for (int i = 0; i < 200; ++i) ++seen[GetRandomShape(small, {0, 1, 0, 0, 0, 0, 0}, random)];
  EXPECT_EQ(seen.size(), 2);
}

TEST(BoardModel, FitIsRelativeToTheAnchorAndGhostsAreFree) {
  const Shape& line = *GetShapeByName("3_I_1");  // (2,2), (1,2), (3,2): the anchor is the middle cell.
  struct Case {
    MainMatrix board;
    const Shape* shape;
    bool fits;
  };
  const std::vector<Case> cases = {
      {FullExcept({{0, 0}, {1, 0}, {2, 0}}), &line, true},
      {FullExcept({{0, 0}, {1, 0}}), &line, false},
      {FullExcept({}), GetShapeByName("1_D_1"), false},
      {Board({"gggggggg", "########", "########", "########", "########", "########", "########", "########"}),
       GetShapeByName("1_D_1"), true},
      {FullExcept({{7, 7}, {6, 6}}), GetShapeByName("2_X_1"), true},
      {FullExcept({{7, 7}, {6, 6}}), GetShapeByName("2_X_2"), false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(CheckShapePaintableInMatrix(*cases[i].shape, cases[i].board), cases[i].fits) << "case " << i;
  }
  // A tray grid of 5 by 5 takes the same test without the board's fast path.
  MainMatrix tray(kBottomLen, kBottomLen, false, true);
  EXPECT_TRUE(CheckShapePaintableInMatrix(*GetShapeByName("5_I_1"), tray));
  SetBlockForSpecifiedMatrix(tray, true, "red", {2, 2});
  EXPECT_FALSE(CheckShapePaintableInMatrix(*GetShapeByName("9_D_1"), tray));
}

TEST(BoardModel, DeadOnlyWhileATrayOffersAPieceThatFitsNowhere) {
  const MainMatrix full = FullExcept({});
  const MainMatrix one = FullExcept({{4, 4}});
  const BottomMatrixData dot{.shape = *GetShapeByName("1_D_1")};
  const BottomMatrixData block{.shape = *GetShapeByName("9_D_1")};
  BottomMatrixData spent = dot;
  spent.used = true;
  EXPECT_FALSE(CheckDead({spent, spent, spent}, full));
  EXPECT_TRUE(CheckDead({spent, block, spent}, one));
  EXPECT_FALSE(CheckDead({block, dot, block}, one));
}

TEST(BoardModel, RandomBlockTypesKeepToTheirKind) {
  Random random(3);
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(IsGem(GetRandomBlockType(true, random)));
    EXPECT_FALSE(IsGem(GetRandomBlockType(false, random)));
  }
}

// A gem level's tray draws its gem chance first, then, for a gem piece, its colour, its gem and its gem cell. The same
// seed replayed in that order gives the same tray and leaves the generator at the same place.
TEST(BoardModel, AGemDealDrawsTheChanceBeforeTheColour) {
  const Shape shape = {{2, 2}, {1, 2}, {3, 2}};
  const std::vector<std::string> both = {"gem_red", "gem_blue"};
  const struct {
    float chance;
    std::vector<std::string> wanted;
    bool gem;
    bool spent;
  } deals[] = {{1.1f, both, true, false}, {0, both, false, false}, {1.1f, {}, true, true}};
  for (int seed = 1; seed <= 20; ++seed) {
    for (const auto& d : deals) {
      Random dealt(seed);
      Random replay(seed);
      const BottomMatrixData tray = DealGemTray(shape, d.chance, d.wanted, dealt);
      replay.Value();
      if (d.spent) {
        EXPECT_TRUE(tray.used);
      } else {
        EXPECT_EQ(tray.blockType, std::string(replay.Pick(puzzle::kPlainColors))) << seed;
        EXPECT_EQ(tray.gemType, d.gem ? replay.Pick(d.wanted) : "") << seed;
        if (d.gem) EXPECT_EQ(tray.gemPos, replay.Pick(shape)) << seed;
        EXPECT_EQ(tray.shape, shape);
      }
      EXPECT_EQ(dealt.NextBits(), replay.NextBits()) << seed << " " << d.chance;
    }
  }
}

TEST(Placement, ClearsColumnsAndRowsAndScoresCombos) {
  MainMatrix board =
      Board({"........", "........", "........", "........", "........", "........", "........", "###.####"});
  GameData data;
  const GameMode classic{.hasClassicData = true};
  Placement first = PaintPlacement(board, data, classic, "blue", {{3, 0}});
  EXPECT_THAT(first.fullYs, ElementsAre(0));
  EXPECT_EQ(first.scoredAtOnce, 1 + 10);
  EXPECT_EQ(first.comboScore, 0);  // The first clear of a streak only starts it.
  EXPECT_EQ(data.combo, 0);
  EXPECT_TRUE(first.isAllCleared);
  EXPECT_EQ(first.allClearScore, 300);
  EXPECT_TRUE(CheckMainMatrixClear(board));

  // A three-cell piece that completes two lines while the combo runs: 3 + 20 at once, then 20 x 3.
  board = Board({"........", "........", "........", "........", "........", "........", "##.#####", "##.#####"});
  SetBlockForSpecifiedMatrix(board, true, "red", {2, 7});
  for (int y = 2; y < 7; ++y) SetBlockForSpecifiedMatrix(board, true, "red", {2, y});
  data.combo = 1;
  Placement second = PaintPlacement(board, data, classic, "red", {{2, 0}, {2, 1}, {0, 2}});
  EXPECT_THAT(second.fullXs, ElementsAre(2));
  EXPECT_THAT(second.fullYs, ElementsAre(0, 1));
  EXPECT_EQ(second.scoredAtOnce + second.comboScore, 3 + 60 + 60 * 3);

  // Three placements without a clear end the streak; the guided tutorial steps score nothing.
  GameData quiet{.combo = 4};
  MainMatrix empty(kMainLen, kMainLen, true, false);
  for (int i = 0; i < 3; ++i) PaintPlacement(empty, quiet, classic, "red", {{i, 5}});
  EXPECT_EQ(quiet.combo, kNoCombo);
  GameData guided;
  PaintPlacement(empty, guided, {.tutorialIdx = 0, .hasClassicData = true}, "red", {{0, 0}});
  EXPECT_EQ(guided.normalScore, 0);
}

TEST(Placement, GemGamesScoreNothing) {
  MainMatrix board =
      Board({"........", "........", "........", "........", "........", "........", "........", ".#######"});
  GameData data;
  const Placement placed = PaintPlacement(board, data, {.isGemGame = true}, "gem_red", {{0, 0}});
  EXPECT_EQ(placed.eliminationCount, 1);
  EXPECT_EQ(data.normalScore, 0);
  EXPECT_EQ(placed.allClearScore, 0);
  EXPECT_EQ(placed.clearedCells.size(), 8);
}

// The rule texts as the frame's "TextData" resources and level folders, each call in files of its own.
class OnRuleData : public test::EngineTest {
 protected:
  OnRuleData() { Shared<Assets>().Mount(folder.Path()); }

  RuleTables Tables(std::map<std::string, std::string> texts,
                    std::map<std::string, std::vector<std::string>> folders = {}, int remote = 0) {
    // The resource table's folders are listed once a run.
    if (calls > 0) {
      RestartWorld();
      Shared<Assets>().Mount(folder.Path());
    }
    texts.try_emplace("AdventureLevelConfig", "{}");
    texts.try_emplace("PawnGemProb", "{}");
    const std::string root = fmt::format("rules{}", ++calls);
    nlohmann::ordered_json logic = nlohmann::ordered_json::array();
    for (const auto& [name, text] : texts) {
      const std::string file = root + "/" + name + ".json";
      std::filesystem::create_directories((folder.Path() / file).parent_path());
      std::ofstream(folder.Path() / file) << text;
      if (name.find('/') == std::string::npos) logic.push_back({{"logicName", name}, {"filePath", file}});
    }
    nlohmann::ordered_json paths = nlohmann::ordered_json::array();
    for (const auto& [path, names] : folders) {
      nlohmann::ordered_json files = nlohmann::ordered_json::array();
      for (const std::string& name : names) files.push_back(name + ".json");
      paths.push_back({{"path", path}, {"relaPath", root + "/" + path}, {"fileNames", files}});
    }
    const nlohmann::ordered_json table = {{"typeList", {{{"type", "TextData"}, {"logicList", logic}}}},
                                          {"pathList", paths}};
    frame::TypesPathsNames::Use(frame::TypesPathsNames::FromJson(table.dump()));
    return ReadRuleTables(remote);
  }

  os::TempFolder folder;
  int calls = 0;
};

std::map<std::string, std::string> BaseTexts() {
  return {{"AdventureLevelConfig", R"({"data":{"1":{"TargetType":"Gem","GemKind":2},"50":{"TargetType":"Score"}}})"},
          {"PawnGemProb", R"({"0":{"GemProb_1":0.5}})"},
          {"ClassicDifficultyConfig_0",
           R"({"data":{"0":{"OptLen_1":1,"OptProb_1":0,"RandProb_1":0},"100":{"OptLen_1":2},"200":{}}})"}};
}

TEST(RuleTables, ConfigKeepsDefaultsAndNamesItsDifficultyTable) {
  EXPECT_EQ(ParseGameConfig(R"({"alwaysEmpty":true})"), (GameConfig{.alwaysEmpty = true}));
  EXPECT_EQ(ParseGameConfig("not json"), GameConfig{});
  EXPECT_EQ(ParseGameConfig(R"({"power":"six"})"), GameConfig{});
  EXPECT_EQ(ParseGameConfig(std::nullopt), GameConfig{});
  // Read as an int, a number this large was undefined behaviour.
  EXPECT_EQ(ParseGameConfig(R"({"alwaysEmpty":true,"power":1e30})"), GameConfig{});

  EXPECT_EQ(ClassicDifficultyTableName({.difficultyConfigType = 11}, 2), "ClassicDifficultyConfig全随机");
  EXPECT_EQ(ClassicDifficultyTableName({}, 2), "ClassicDifficultyConfig_2");

  struct Case {
    bool selfOnly;
    float progress;
    int remote;
    bool expected;
  };
  for (const Case& c :
       {Case{false, 1, 0, false}, Case{false, 0.5f, 0, true}, Case{true, 1, 0, true}, Case{false, 1.01f, 1, true}}) {
    GameConfig config;
    WhenConfigLoaded(config, c.selfOnly, c.progress, c.remote);
    EXPECT_EQ(config.randomPutable, c.expected) << c.selfOnly << " " << c.progress;
  }
}

// Read as ints, whole numbers beyond int came back wrapped round; and the check for such numbers ran out of stack on a
// member nested this deeply, even one that is never read.
TEST(RuleTables, ALevelOrConfigWithANumberBeyondIntOrNestedTooDeeplyCountsAsDamaged) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  for (const std::string& level :
       {std::string(R"({"board":[{"pos":[4294967299,0],"gem":"blue"}]})"),
        std::string(R"({"board":[{"pos":[0,-2147483649],"color":"red"}]})"),
        std::string(R"({"target":{"blue":18446744073709551615}})"), R"({"pawn":["4_T_1"],"note":)" + deep + "}"}) {
    EXPECT_EQ(ParseLevelInfo(level), std::nullopt) << level.substr(0, 60);
  }
  EXPECT_TRUE(ParseLevelInfo(R"({"board":[{"pos":[2147483647,-2147483648]}]})"));
  for (const std::string& config :
       {std::string(R"({"alwaysEmpty":true,"power":4294967297})"),
        std::string(R"({"alwaysEmpty":true,"maxPower":-2147483649})"), R"({"alwaysEmpty":true,"note":)" + deep + "}"}) {
    EXPECT_EQ(ParseGameConfig(config), GameConfig{}) << config.substr(0, 60);
  }
}

TEST_F(OnRuleData, RowsAreChosenByTheHighestThresholdNotAboveTheScore) {
  const RuleTables tables = Tables(BaseTexts());
  ASSERT_NE(tables.ClassicDifficulty(), nullptr);
  EXPECT_EQ(RowForScore(*tables.ClassicDifficulty(), 150)->threshold, 100);
  EXPECT_EQ(RowForScore(*tables.ClassicDifficulty(), 99)->threshold, 0);
  EXPECT_EQ(RowForScore(*tables.ClassicDifficulty(), -1), nullptr);
  EXPECT_EQ(tables.AdventureRow(1).GemKind, 2);
  EXPECT_FLOAT_EQ(tables.GemChancesFor(3)->GemProb[0], 0.5f);
  EXPECT_THROW(Tables({{"ClassicDifficultyConfig_0", R"({"data":{"x":{}}})"}}), std::runtime_error);
}

TEST_F(OnRuleData, LevelFoldersParseFilesAndGiveDefaultsWhenEmpty) {
  Random random(1);
  const RuleTables empty = Tables(BaseTexts());
  EXPECT_THAT(empty.scoreLevels.GetRandomLevel(random).target, ElementsAre(std::pair<std::string, int>{"score", 100}));
  EXPECT_THAT(empty.gemLevels.GetRandomLevel(random).target, ElementsAre(std::pair<std::string, int>{"red", 1}));
  EXPECT_FALSE(empty.classicLevels.GetRandomLevel(random).hasTarget);

  auto texts = BaseTexts();
  texts["TextData/GemLevels/g_2_a"] =
      R"({"board":[{"pos":[3,4],"color":"","gem":"blue"},{"pos":[0,7],"color":"red","gem":""},
                   {"pos":[5,5],"color":"green","gem":"red"}],
          "pawn":["4_T_1","1_D_1","3_I_2"],"target":{"blue":6}})";
  texts["TextData/GemLevels/broken_2"] = "{";
  texts["TextData/GemLevels/huge_2"] = R"({"board":[{"pos":[1e30,0],"gem":"blue"}]})";
  const RuleTables tables = Tables(texts, {{"TextData/GemLevels", {"g_2_a", "broken_2", "g_3_b"}}});
  const std::optional<LevelInfo> level = tables.gemLevels.GetLevelInfoByName("g_2_a");
  ASSERT_TRUE(level);
  EXPECT_EQ(BlockTypeOf(level->board[0]), "gem_blue");
  EXPECT_EQ(BlockTypeOf(level->board[1]), "red");
  EXPECT_EQ(BlockTypeOf(level->board[2]), "green") << "a cell with a colour is never a gem";
  EXPECT_THAT(level->pawn, ElementsAre("4_T_1", "1_D_1", "3_I_2"));
  EXPECT_FALSE(tables.gemLevels.GetLevelInfoByName("broken_2"));
  EXPECT_FALSE(tables.gemLevels.GetLevelInfoByName("huge_2"));
  EXPECT_THAT(tables.GemLevelNamesOfKind(2), ElementsAre("g_2_a", "broken_2"));
}

// A day's picture drew its cells on a grid of 8 by 8 and counted a level for each: a cell off the board stopped the
// calendar when the day was chosen, and one on a place already taken asked for a level that revealed nothing. A cell
// of a colour or gem that has no block stood on the board unseen, and no piece could go there.
TEST_F(OnRuleData, ACellOffTheBoardOnAPlaceTakenOrOfNoBlockIsNoCellOfTheLevel) {
  auto texts = BaseTexts();
  texts["TextData/ClassicLevels/Kite"] =
      R"({"board":[{"pos":[3,3],"color":"red"},{"pos":[8,0],"color":"blue"},{"pos":[0,-1],"color":"blue"},
                   {"pos":[3,3],"color":"green"},{"pos":[1,1],"color":"Red"},{"pos":[2,2],"color":"","gem":"cyan"},
                   {"pos":[4,4],"color":"","gem":""},{"pos":[6,6],"color":"ff8000"},{"pos":[1,1],"color":"green"},
                   {"pos":[5,5],"color":"","gem":"pink"},{"pos":[7,7],"color":"cyan","gem":"cyan"}],"pawn":[]})";
  const RuleTables tables = Tables(texts, {{"TextData/ClassicLevels", {"Kite"}}});
  const std::optional<LevelInfo> kite = tables.classicLevels.GetLevelInfoByName("Kite");
  ASSERT_TRUE(kite);
  std::vector<std::string> cells;
  for (const auto& cell : kite->board)
    cells.push_back(fmt::format("{},{} {}", cell.pos.x, cell.pos.y, BlockTypeOf(cell)));
  EXPECT_THAT(cells, ElementsAre("3,3 red", "1,1 green", "5,5 gem_pink", "7,7 cyan"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(::testing::HasSubstr("Kite has 7 cells")));

  // Four wins complete the day, whose picture shows four cells.
  const LocalDate day{2026, 3, 2};
  std::vector<int> completes(366);
  completes[DateTime::Local(2026, 3, 2).DayOfYear() - 1] = 4;
  const CalendarMonth month = BuildCalendarMonth(tables, completes, day, day, 2026, 3);
  const DayInfo& played = *month.cells[month.firstDayWeekIdx + 1];
  EXPECT_EQ(played.classicLevelName, "Kite");
  EXPECT_TRUE(played.completed);
  completes[DateTime::Local(2026, 3, 2).DayOfYear() - 1] = 3;
  EXPECT_FALSE(BuildCalendarMonth(tables, completes, day, day, 2026, 3).cells[month.firstDayWeekIdx + 1]->completed);
}

// A file that did not read stood in as a level of nothing: a gem level that asked for no gem, won as it opened, and a
// picture without a cell, a day crowned before its first level; and a gem level that asked for a colour that no gem has
// could never be won. The next file of the list that serves takes its place;
// with none, a gem level gives way to a score level.
TEST_F(OnRuleData, ALevelFileThatCannotServeGivesWayToTheNextOne) {
  auto texts = BaseTexts();
  texts["TextData/GemLevels/g_2_broken"] = "{";
  texts["TextData/GemLevels/g_2_none"] = R"({"board":[],"pawn":[],"target":{}})";
  texts["TextData/GemLevels/g_2_cyan"] = R"({"board":[],"pawn":[],"target":{"blue":2,"cyan":3}})";
  texts["TextData/GemLevels/g_2_ok"] = R"({"board":[{"pos":[3,4],"gem":"blue"}],"pawn":[],"target":{"blue":6}})";
  texts["TextData/ClassicLevels/Broken"] = "{";
  texts["TextData/ClassicLevels/Blank"] = R"({"board":[],"pawn":[]})";
  texts["TextData/ClassicLevels/Kite"] = R"({"board":[{"pos":[3,3],"color":"red"}],"pawn":[]})";
  const RuleTables tables = Tables(texts, {{"TextData/GemLevels", {"g_2_broken", "g_2_none", "g_2_cyan", "g_2_ok"}},
                                           {"TextData/ClassicLevels", {"Broken", "Blank", "Kite"}}});
  Random random(0);
  for (int day = 1; day <= 9; ++day) {
    SCOPED_TRACE(day);
    const AdventureLevel level = GetAdventureLevel(tables, random, 2026, 3, day, 1, 20);
    EXPECT_TRUE(level.isGem);
    EXPECT_EQ(level.level.target.size(), 1);
    const auto [name, picture] = GetClassicLevelInfoByDate(tables, 2026, 3, day);
    EXPECT_EQ(name, "Kite");
    EXPECT_EQ(picture.board.size(), 1);
  }

  texts.erase("TextData/GemLevels/g_2_ok");
  const RuleTables damaged = Tables(texts, {{"TextData/GemLevels", {"g_2_broken", "g_2_none", "g_2_cyan"}}});
  const AdventureLevel level = GetAdventureLevel(damaged, random, 2026, 3, 2, 1, 20);
  EXPECT_FALSE(level.isGem);
  ASSERT_EQ(level.level.target.size(), 1);
  EXPECT_EQ(level.level.target[0].first, "score");
}

// A player's daily progress and crowns are kept by date: a date whose file serves keeps the level it had, and only the
// dates of a file that cannot serve move, to the next file round the list.
TEST_F(OnRuleData, ADateWhoseFileServesKeepsItsLevelAndTheOthersTakeTheNextRoundTheList) {
  const std::vector<std::string> pictures{"A", "B", "C", "D"};
  const std::vector<std::string> gems{"g_2_a", "g_2_b", "g_2_c", "g_2_d"};
  auto texts = BaseTexts();
  for (int i = 0; i < 4; ++i) {
    texts["TextData/ClassicLevels/" + pictures[i]] =
        fmt::format(R"({{"board":[{{"pos":[{},0],"color":"red"}}],"pawn":[]}})", i);
    texts["TextData/GemLevels/" + gems[i]] =
        fmt::format(R"({{"board":[{{"pos":[{},0],"gem":"blue"}}],"pawn":[],"target":{{"blue":6}}}})", i);
  }
  const std::map<std::string, std::vector<std::string>> folders{{"TextData/ClassicLevels", pictures},
                                                                {"TextData/GemLevels", gems}};
  // Which file a date takes, told by the column of the file's one cell.
  struct Taken {
    int picture;
    int gem;
    AdventureLevel level;
  };
  const auto takenOver = [](const RuleTables& tables) {
    Random random(0);
    std::vector<Taken> taken;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 28; ++day) {
        AdventureLevel level = GetAdventureLevel(tables, random, 2026, month, day, 1, 20);
        const int picture = GetClassicLevelInfoByDate(tables, 2026, month, day).second.board.at(0).pos.x;
        const int gem = level.level.board.at(0).pos.x;
        taken.push_back({picture, gem, std::move(level)});
      }
    }
    return taken;
  };
  const std::vector<Taken> sound = takenOver(Tables(texts, folders));
  std::set<int> used;
  for (const Taken& t : sound) used.insert({t.picture, t.gem + 4});
  ASSERT_EQ(used.size(), 8u) << "every file is some date's";

  // The second file asks for nothing; the last one does not read, or asks for a colour that no gem has, and its dates
  // go round to the first.
  texts["TextData/ClassicLevels/B"] = R"({"board":[],"pawn":[]})";
  texts["TextData/ClassicLevels/D"] = "{";
  texts["TextData/GemLevels/g_2_b"] = R"({"board":[{"pos":[1,0],"gem":"blue"}],"pawn":[],"target":{}})";
  texts["TextData/GemLevels/g_2_d"] = R"({"board":[{"pos":[3,0],"gem":"blue"}],"pawn":[],"target":{"cyan":6}})";
  const std::vector<Taken> damaged = takenOver(Tables(texts, folders));
  const std::array<int, 4> movesTo{0, 2, 2, 0};
  ASSERT_EQ(damaged.size(), sound.size());
  for (size_t i = 0; i < sound.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(damaged[i].picture, movesTo[sound[i].picture]);
    EXPECT_EQ(damaged[i].gem, movesTo[sound[i].gem]);
    if (sound[i].gem % 2 == 0) EXPECT_EQ(damaged[i].level.level, sound[i].level.level);
  }
}

TEST_F(OnRuleData, TargetsFollowTheRatioAndTheSameDayGivesTheSameLevel) {
  EXPECT_EQ(GemTargetCount(1, 10, 100, 3), 3);
  EXPECT_EQ(GemTargetCount(1, 10, 100, 20), 1);
  EXPECT_EQ(GemTargetCount(1, 1, 0, 3), 1);  // A day without picture cells asks for one gem.
  EXPECT_EQ(ScoreTarget(1, 10, 100), 150);
  EXPECT_EQ(ScoreTarget(1.234f, 1, 1), 1280);

  auto texts = BaseTexts();
  texts["TextData/GemLevels/g_2_a"] =
      R"({"board":[{"pos":[3,4],"color":"","gem":"blue"}],"pawn":[],"target":{"blue":6,"red":2}})";
  const RuleTables tables = Tables(texts, {{"TextData/GemLevels", {"g_2_a"}}});
  Random random(0);
  const AdventureLevel a = GetAdventureLevel(tables, random, 2026, 3, 2, 1, 40);
  const AdventureLevel b = GetAdventureLevel(tables, random, 2026, 3, 2, 1, 40);
  EXPECT_TRUE(a.isGem);
  EXPECT_EQ(a.levelId, b.levelId);
  EXPECT_EQ(a.level, b.level);
  ASSERT_EQ(a.level.target.size(), 2);
  EXPECT_NE(a.level.target[0].first, a.level.target[1].first);
  EXPECT_EQ(a.level.target[0].second, a.level.target[1].second);
  EXPECT_EQ("gem_" + a.level.target[0].first, BlockTypeOf(a.level.board[0]));

  // Level 51 reads the row of 50, a score level, and still counts with 51.
  const AdventureLevel late = GetAdventureLevel(tables, random, 2026, 3, 2, 51, 51);
  EXPECT_FALSE(late.isGem);
  EXPECT_GE(late.level.target.at(0).second, 850);
}

TEST_F(OnRuleData, DealsFixedPiecesFirstAndLargePiecesOnAnEmptyBoard) {
  const RuleTables tables = Tables(BaseTexts());
  Random random(5);
  Random shuffle(6);
  const PieceGenerator generator{tables, random, shuffle};
  MainMatrix empty(kMainLen, kMainLen, true, false);

  GameData fresh;
  const auto large = generator.UseClassic(fresh, empty, 0, 0);
  ASSERT_EQ(large.size(), 3);
  for (const Shape* shape : large) EXPECT_GE(Cells(shape), 4);

  GameData level{.fixedShapeNames = {"4_T_1", "1_D_1", "3_I_2", "2_I_1"}};
  EXPECT_THAT(generator.UseClassic(level, empty, 0, 0),
              ElementsAre(GetShapeByName("4_T_1"), GetShapeByName("1_D_1"), GetShapeByName("3_I_2")));
  EXPECT_EQ(level.fixedIdx, 3);

  const MainMatrix some =
      Board({"........", "........", "........", "........", "........", "........", "........", "#......."});
  const auto next = generator.UseClassic(level, some, 0, 0);
  EXPECT_EQ(next.size(), 3);
  EXPECT_THAT(next, ::testing::Contains(GetShapeByName("2_I_1")));
}

TEST_F(OnRuleData, DifficultyRowsDecideBetweenSearchRandomAndHardPieces) {
  auto texts = BaseTexts();
  texts["ClassicDifficultyConfig_0"] =
      R"({"0":{"OptLen_1":1,"OptLen_2":1,"OptLen_3":1,"OptProb_1":0,"OptProb_2":0,"OptProb_3":0}})";
  const RuleTables hard = Tables(texts);
  Random random(9);
  Random shuffle(9);
  // Only a single cell fits: every hard piece is one that fits nowhere.
  const MainMatrix nearlyFull = FullExcept({{4, 4}});
  GameData data;
  for (const Shape* shape : PieceGenerator{hard, random, shuffle}.UseClassic(data, nearlyFull, 0, 0)) {
    EXPECT_FALSE(CheckShapePaintableInMatrix(*shape, nearlyFull));
  }

  texts["ClassicDifficultyConfig_0"] =
      R"({"0":{"OptLen_1":1,"OptLen_2":1,"OptLen_3":1,"OptProb_1":1,"OptProb_2":1,"OptProb_3":1}})";
  const RuleTables best = Tables(texts);
  // A gap of one column: the search's best pick is the line that completes it.
  MainMatrix gap = FullExcept({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}});
  for (int y = 0; y < kMainLen; ++y) SetBlockForSpecifiedMatrix(gap, false, std::nullopt, {1, y});
  const PieceGenerator searcher{best, random, shuffle, true};
  const auto picks = searcher.GetSmartShapesToFillMainMatrixNew(gap, 1, std::array{1});
  EXPECT_THAT(picks, ElementsAre(GetShapeByName("6_D_2")));
  EXPECT_THAT(searcher.UseClassic(data, gap, 0, 0), Each(::testing::NotNull()));
}

TEST_F(OnRuleData, APickThatFitsNowhereLeavesTheWorkingBoardAlone) {
  const RuleTables tables = Tables(BaseTexts());
  Random random(2);
  Random shuffle(2);
  // Nothing fits: with offsets of 41 the picks come from anywhere in the ranking, and none may mark the board.
  const MainMatrix full = FullExcept({});
  const auto picks = PieceGenerator{tables, random, shuffle}.GetSmartShapesToFillMainMatrixNew(
      full, 3, std::array{kShapeCount, kShapeCount, kShapeCount});
  EXPECT_EQ(picks.size(), 3);
  EXPECT_THAT(picks, Each(::testing::NotNull()));
}

}  // namespace
}  // namespace zembrel::older

namespace zembrel::older {
namespace {

TEST(PixelPictures, VisiblePixelsBecomeBlocksOfTheirColourFromTheBottomRow) {
  const MapReader reader = MapReader::FromText(R"({"palette": {"r": "f5455c", "b": "4a82fa"},
      "maps": [{"name": "Two", "rows": ["r.", ".b"]}]})");
  ASSERT_EQ(reader.GetPixelMapCount(), 1);
  Random random(1);
  const LevelInfo level = reader.ReadRandomTexture2D(random);
  // Column 0 first; row 0 is the picture's bottom row.
  ASSERT_EQ(level.board.size(), 2u);
  EXPECT_EQ(level.board[0].pos, (Cell{0, 1}));
  EXPECT_EQ(level.board[0].color, "f5455c");
  EXPECT_EQ(level.board[1].pos, (Cell{1, 0}));
  EXPECT_TRUE(level.pawn.empty());
  EXPECT_THROW(MapReader::FromText("[1]"), std::runtime_error);

  // A picture by its name: the first of exactly that name.
  const MapReader named = MapReader::FromText(R"({"palette": {"r": "f5455c"},
      "maps": [{"name": "Heart", "rows": ["r"]}, {"name": "Heart", "rows": ["rr"]}, {"name": "Star", "rows": ["."]}]})");
  ASSERT_TRUE(named.GetMap("Heart"));
  EXPECT_EQ(named.GetMap("Heart")->rows, std::vector<std::string>{"r"});
  EXPECT_EQ(named.GetMap("Star")->name, "Star");
  EXPECT_FALSE(named.GetMap("heart"));
  EXPECT_FALSE(named.GetMap(""));

  const struct {
    float r, g, b;
    const char* hex;
  } colours[] = {{0, 0, 0, "000000"}, {1, 0.5f, 0, "ff8000"}, {127.5f / 255, 1, 1, "80ffff"}};
  for (const auto& c : colours) EXPECT_EQ(MapReader::Color32ToHex(c.r, c.g, c.b), c.hex);
}

}  // namespace
}  // namespace zembrel::older
