/*
 * Checks the shipped data tables against what the rules expect of them, then checks that broken
 * tables are refused. The first tests go through shapes, levels, daily steps, difficulty tables
 * and the tutorial as loaded by the fixture. The later ones write a faulty file into a temporary
 * folder, load that folder and expect an exception whose text names the file and the fault. Those
 * folders carry the process id, so test processes running side by side do not overwrite each
 * other's files.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "puzzle/rules/auto_player.h"
#include "puzzle/rules/block_type.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::puzzle {
namespace {

using testing::Contains;
using testing::Key;
using testing::UnorderedElementsAreArray;

// GoogleTest derives a class from this one for each test, so protected inheritance is enough for
// test bodies to use the tables and the catalogue directly.
class Content : public testing::Test, protected test::ShippedRules {};

TEST_F(Content, EveryShapeIsHeldByItsLowestCellAndMatchesItsPreview) {
  ASSERT_EQ(tables.ShapeConfig.size(), 41u);
  std::set<CellList> distinct;
  for (const auto& [key, shape] : tables.ShapeConfig) {
    SCOPED_TRACE(key);
    EXPECT_EQ(shape.Name, key);
    // The dealer's tests judge the size of a piece by the number in its name, so that number has
    // to be the cell count.
    EXPECT_EQ(NumberInName(key), shape.GetCellCount());
    // The preview lists the same piece in tray coordinates. Converted to board form it has to give
    // the same cells, though not in the same order.
    EXPECT_THAT(shape.Cells, UnorderedElementsAreArray(ToBoardForm(tables.GetShapePosByName(key))));
    for (Cell cell : tables.GetShapePosByName(key)) EXPECT_TRUE(BlockGrid::ForTraySlot().Contains(cell));
    // insert reports false for a cell list already seen, so two names for one list fail here.
    EXPECT_TRUE(distinct.insert(shape.Cells).second);
  }
}

TEST_F(Content, EveryLevelHasNoFullLineKnownPawnsAndOnlyGemsThatItCollects) {
  for (const auto* levels : {&tables.ClassicLevelConfigs, &tables.GemLevelConfigs, &tables.ScoreLevelConfigs,
                             &tables.TutorialLevelConfigs, &tables.allClearGlyphs}) {
    // Tutorial levels name their pieces without the prefix that the catalogue uses: 3_I_1 there is
    // S_3_I_1 here.
    const std::string prefix = levels == &tables.TutorialLevelConfigs ? "S_" : "";
    for (const auto& [name, level] : *levels) {
      SCOPED_TRACE(name);
      BoardMask board = 0;
      for (const auto& cell : level.board) {
        EXPECT_TRUE(OnBoard(cell.pos));
        board |= MaskOf(cell.pos);
        // A cell holds either a gem or a plain colour. A gem that is not among the targets could
        // never count towards the level, so it may not appear.
        if (cell.gem.empty()) {
          EXPECT_THAT(kPlainColors, Contains(cell.color));
        } else {
          EXPECT_THAT(level.target, Contains(Key(cell.gem)));
        }
      }
      EXPECT_NE(board, 0u);
      // A line already full at the opening would be counted for a piece wherever it is put.
      EXPECT_EQ(FindFullLines(board).Count(), 0);
      for (const std::string& pawn : level.pawn) EXPECT_TRUE(catalogue.GetShapePosByName(prefix + pawn)) << pawn;
    }
  }
  EXPECT_GE(tables.ClassicLevelConfigs.size(), 30u);
  EXPECT_GE(tables.ScoreLevelConfigs.size(), 15u);
  EXPECT_EQ(tables.allClearGlyphs.size(), 36u);
}

TEST_F(Content, EveryDailyKindHasLevelsAndEvenStepsMixBothKinds) {
  std::map<int, int> levelsOfKind;
  for (const auto& [name, level] : tables.GemLevelConfigs) {
    // The number in a gem level's name is how many kinds of gem it asks for, and daily steps
    // choose levels by that number.
    EXPECT_EQ(std::ssize(level.target), NumberInName(name)) << name;
    ++levelsOfKind[NumberInName(name)];
  }
  int evenGemSteps = 0;
  for (int step = 1; step <= 50; ++step) {
    const AdventureData& kind = tables.AdventureLevelConfig.at(step);
    if (kind.TargetType != "Gem") continue;
    EXPECT_LE(kind.GemKind, 5);
    // Indexing the map adds a zero for a kind that no level has, so a missing kind fails this
    // check instead of throwing.
    EXPECT_GE(levelsOfKind[kind.GemKind], 4) << step;
    if (step % 2 == 0) ++evenGemSteps;
  }
  // Of the 25 even steps, 9 to 16 must be gem steps, so that neither kind of target crowds out the
  // other.
  EXPECT_THAT(evenGemSteps, testing::AllOf(testing::Gt(8), testing::Lt(17)));
  EXPECT_TRUE(RowFor(tables.gemChances, 0));
}

TEST_F(Content, EveryDifficultySettingFindsATableThatStartsAtZero) {
  // Collects the tables by address: four settings that led to fewer than four tables would show up
  // as a smaller set.
  std::set<const ClassicDifficultyConfig*> found;
  for (int type : {0, 10, 11, 12}) {
    tables.difficultyConfigType = type;
    const ClassicDifficultyConfig* table = tables.GetDifficultyConfig(0);
    ASSERT_TRUE(table && RowFor(*table, 0));
    // A score below the first row is treated like 0 and does not end without a table.
    EXPECT_EQ(tables.GetDifficultyConfig(-1), table);
    found.insert(table);
  }
  EXPECT_EQ(found.size(), 4u);
}

TEST_F(Content, EachTutorialPieceEmptiesTheBoardAndOnlyTheLastScores) {
  Random random;
  Game game = NewClassicGame({}, random);
  for (int step = 0; step <= kLastTutorialStep; ++step) {
    BeginTutorialStep(game, step, tables);
    EXPECT_EQ(LandingCells(game, {kTutorialSlot, {0, 0}}).has_value(), step == kLastTutorialStep);

    // The move comes from the auto player, so each step must also be solvable by it; without a
    // move, value() throws.
    const DropResult result = Drop(game, ChooseMove(game).value());
    EXPECT_TRUE(CheckIsMatrixEmpty(game.board));
    // The board is empty, yet a tutorial step does not count as an all clear and earns no such
    // bonus.
    EXPECT_FALSE(result.allClear);
    // 124 is 4 points for four cells and 120 for four lines, the same sum as in the drop tests,
    // with no bonus on top.
    EXPECT_EQ(game.gameData.normalScore, step == kLastTutorialStep ? 124 : 0);
  }
  EXPECT_FALSE(game.InTutorial());
  EXPECT_EQ(game.gameData.combo, 0);
}

TEST_F(Content, AMalformedTableIsReportedByName) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("tables" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the loader opens it. The text breaks off inside an object and cannot be parsed.
  std::ofstream(folder / "shapes.json") << "{\"Shapes\": {";

  EXPECT_THAT([&] { tables.LoadShapeConfigData(folder); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("shapes.json")));
  std::filesystem::remove_all(folder);
}

// Read as an int, such a number was undefined behaviour.
TEST_F(Content, ANumberTooLargeForATableIsReportedByName) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("huge" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "shapes.json") << R"({"Shapes": {"S_1": {"Name": "S_1", "Cells": [[1e30, 0]]}}})";

  // The message shows the number as it is printed again, 1e+30, not as the file spells it.
  EXPECT_THAT([&] { tables.LoadShapeConfigData(folder); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::AllOf(testing::HasSubstr("shapes.json"), testing::HasSubstr("1e+30 is out of range"))));
  std::filesystem::remove_all(folder);
}

// Read as ints, whole numbers beyond int came back wrapped round; and the check for such numbers ran out of stack on a
// member nested this deeply, even one that is never read.
TEST_F(Content, ANumberBeyondIntOrATableNestedTooDeeplyIsReportedByName) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("beyond" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // As many closing as opening brackets, so the text is valid JSON and only its depth can be the
  // reason for refusing it.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  // 4294967298 is 2^32 + 2 and would wrap round to a harmless 2; -2147483649 is one below the
  // smallest int; 18446744073709551615 is the largest unsigned 64-bit number and would wrap to -1.
  // The last case puts the nesting into a member that holds no shape data.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"Shapes": {"S_1": {"Name": "S_1", "Cells": [[4294967298, 0]]}}})", "4294967298 is out of range"},
      {R"({"Shapes": {"S_1": {"Name": "S_1", "Cells": [[0, -2147483649]]}}})", "-2147483649 is out of range"},
      {R"({"Shapes": {"S_1": {"Name": "S_1", "Cells": [[0, 0]], "Weight": 18446744073709551615}}})",
       "18446744073709551615 is out of range"},
      {R"({"Shapes": {}, "note": )" + deep + "}", "nests deeper than 64 levels"},
  };
  for (const auto& [text, says] : cases) {
    // Opening the stream truncates the file, so each case replaces the one before.
    std::ofstream(folder / "shapes.json") << text;
    EXPECT_THAT([&] { tables.LoadShapeConfigData(folder); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::AllOf(testing::HasSubstr("shapes.json"), testing::HasSubstr(says))))
        << says;
  }
  std::filesystem::remove_all(folder);
}

// Tables that read well but leave the game unable to open a classic board, the calendar or a tutorial step, to deal a
// piece, or that hold a piece that could be dealt but not held.
TEST_F(Content, ATableThatLeavesAGameUnableToOpenIsReportedByName) {
  // The path starts from the running program and goes up three folders, so this test depends on
  // Linux and on where the build puts the program.
  const std::filesystem::path shipped =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../../assets/data/puzzle";
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / ("unplayable" + std::to_string(getpid()));
  const std::string step = R"({"pawn": ["3_I_1"], "picture": ["bbb.bbbb"]})";
  // Each case replaces one shipped file and names a phrase of the expected message. A cell of
  // three numbers is not taken as a cell, which leaves its shape with none; the columns 5 and -1
  // lie just outside the tray's 0 to 4. Steps are counted from 0 in the order of the keys, so the
  // faulty entry b is step 1 and c is step 2.
  const struct {
    const char* file;
    std::string text;
    const char* says;
  } cases[] = {
      {"classic_levels.json", "{}", "it holds no level"},
      // The member misspelt, or no tray form named as the catalogue names its pieces (though each tutorial step
      // finds its own under its key): nothing could be dealt.
      {"shapes.json", R"({"shapes": {"S_3_I_1": {"Name": "S_3_I_1", "Cells": [[0, 0]]}}})", "it holds no piece"},
      {"shape_previews.json",
       R"({"ShapesPos": {"S_3_I_1": {"Name": "3_I_1", "Cells": [[2, 2]]},
                         "S_3_I_2": {"Name": "3_I_2", "Cells": [[2, 2]]},
                         "S_4_D_1": {"Name": "4_D_1", "Cells": [[2, 2]]}}})",
       "it shows none of the pieces of shapes.json"},
      {"shapes.json", R"({"Shapes": {"S_3_I_1": {"Name": "S_3_I_1", "Cells": []}}})", "S_3_I_1 has no cells"},
      {"shape_previews.json", R"({"ShapesPos": {"S_3_I_1": {"Name": "S_3_I_1", "Cells": [[2, 2, 0]]}}})",
       "S_3_I_1 has no cells"},
      {"shape_previews.json", R"({"ShapesPos": {"S_3_I_1": {"Name": "S_3_I_1", "Cells": [[2, 2], [3, 2], [5, 2]]}}})",
       "S_3_I_1 has a cell outside the tray's 5 by 5 grid"},
      {"shape_previews.json", R"({"ShapesPos": {"S_3_I_1": {"Name": "S_3_I_1", "Cells": [[-1, 2], [0, 2], [1, 2]]}}})",
       "S_3_I_1 has a cell outside the tray's 5 by 5 grid"},
      {"tutorial_levels.json", "{\"a\": " + step + ", \"b\": " + step + "}", "it holds 2 of the 3 steps"},
      {"tutorial_levels.json", "{\"a\": " + step + R"(, "b": {"pawn": []}, "c": )" + step + "}",
       "step 1 offers no piece"},
      {"tutorial_levels.json", "{\"a\": " + step + ", \"b\": " + step + R"(, "c": {"pawn": ["no such piece"]}})",
       "step 2 offers no piece"},
  };
  for (const auto& c : cases) {
    // copy without options fails on files that exist already, so the folder of the previous case
    // has to go first.
    std::filesystem::remove_all(folder);
    // All other tables stay as shipped, so a case can fail only through the file it replaces or
    // through how that file agrees with the rest.
    std::filesystem::copy(shipped, folder);
    std::ofstream(folder / c.file) << c.text;
    EXPECT_THAT([&] { tables.LoadShapeConfigData(folder); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::AllOf(testing::HasSubstr(c.file), testing::HasSubstr(c.says))))
        << c.says;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(Content, LevelsAreFoundByNameOnlyInTheirOwnList) {
  const std::string gem = tables.GetAllGemLevelNames().at(0);
  EXPECT_TRUE(tables.GetGemLevelInfoByName(gem));
  EXPECT_FALSE(tables.GetClassicLevelInfoByName(gem));
  EXPECT_TRUE(tables.GetClassicLevelInfoByName(tables.GetClassicLevelByIdx(0)));
}

}  // namespace
}  // namespace zembrel::puzzle
