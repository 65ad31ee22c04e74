/*
 * Checks the board primitives on bit masks and then the searches built on them, which look for the
 * place or order in which pieces do best. The faster search on masks is held against a plain
 * search on copied cells, with equal seeds so that random picks can be compared draw by draw.
 * Boards are written as rows of text whose last string is row 0, so a shorter list describes the
 * bottom rows. The later tests read error messages and printed grids through a log listener that
 * lives as long as its scope.
 */
#include "puzzle/rules/board.h"

#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "puzzle/rules/fill_search.h"
#include "puzzle/rules/grid_debug.h"
#include "puzzle/rules/search.h"
#include "support/puzzle/cell_copy_search.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;
using testing::ElementsAre;

// All pieces made here share one name, so the tests below tell them apart by index, cells or cell
// count.
Shape ShapeOf(CellList cells) { return {"S_0", std::move(cells), {}, 0}; }

TEST(Board, ACrossingRowAndColumnBothCountAndBothClear) {
  // The full text row is the fifth of eight, which makes it row 3 counted from the bottom; the
  // full column is x = 5. The lone block at the left of the last string is cell (0, 0), the one
  // that must survive the clearing.
  BlockGrid board =
      BoardOf({".....#..", ".....#..", ".....#..", ".....#..", "########", ".....#..", ".....#..", "#....#.."});

  EXPECT_EQ(GetFullLines(board), (FullLines{{3}, {5}}));
  // Eight cells of the row and eight of the column, less the crossing, which is listed once: 15.
  EXPECT_EQ(GetFullLines(board).Cells().size(), 15u);
  EXPECT_EQ(GetPutScore(MaskOf(board)).lines, 2);

  // Columns come first in this result, whereas FullLines above takes its rows first.
  const auto [columns, rows] = ClearRowAndCol(board);
  EXPECT_THAT(columns, ElementsAre(5));
  EXPECT_THAT(rows, ElementsAre(3));
  EXPECT_EQ(MaskOf(board), MaskOf(Cell{0, 0}));
}

TEST(Board, MetricIsExposedSidesPerBlock) {
  // An empty board has no blocks to divide by and is given the fixed value 2.
  EXPECT_EQ(CalculateMetrics(BoardOf({})), 2);
  // Two joined blocks show 6 sides, 6 / 2 = 3. A full board shows only its outer edge, 32 / 64 =
  // 0.5.
  EXPECT_EQ(CalculateMetrics(BoardOf({"##"})), 3);
  EXPECT_EQ(CalculateMetrics(BoardOf({"#.......", ".......#"})), 4) << "rows do not wrap round";
  EXPECT_EQ(CalculateMetrics(~BoardMask{0}), 0.5f);
}

TEST(Board, APieceFitsOnlyOnFreeCellsOfTheBoard) {
  const CellList domino = {{1, 0}, {0, 0}};
  // The mask is full except for the two named cells. In the second case the free cells are the end
  // of row 0 and the start of row 1, which must not pass for neighbours.
  EXPECT_TRUE(CheckShapePaintableInMatrix(domino, ~(MaskOf(Cell{0, 0}) | MaskOf(Cell{1, 0}))));
  EXPECT_FALSE(CheckShapePaintableInMatrix(domino, ~(MaskOf(Cell{7, 0}) | MaskOf(Cell{0, 1}))));

  const BlockGrid board = BoardOf({"#"});
  EXPECT_TRUE(CheckPosPutable(board, ShapeOf(domino), {6, 0}));
  // In turn: onto the block at (0, 0), past the right edge, past the left edge, and above the top
  // row.
  for (Cell pos : {Cell{0, 0}, Cell{7, 0}, Cell{-1, 3}, Cell{2, 8}}) {
    EXPECT_FALSE(CheckPosPutable(board, ShapeOf(domino), pos));
  }
}

TEST(Search, MasksAgreeWithThePlainSearchOnEveryPositionAndPick) {
  const test::ShippedRules rules;
  const auto& shapes = rules.catalogue.GetAllShapes();
  const auto& names = rules.catalogue.GetAllShapesName();
  // Beside the shipped pieces: one that names a cell twice, one of more cells than touches are counted for, and one
  // that reaches left of and below its origin, as the older build's pieces do.
  std::vector<CellList> pieces = shapes;
  pieces.push_back({{0, 0}, {1, 0}, {0, 0}});
  pieces.emplace_back();
  for (int i = 0; i < 16; ++i) pieces.back().push_back({i % 4, i / 4});
  pieces.push_back({{0, 0}, {-1, 0}, {-1, 1}, {1, -1}});

  Random boards(7);
  for (int round = 0; round < 90; ++round) {
    SCOPED_TRACE(round);
    BlockGrid board = test::RandomBoard(boards, static_cast<float>(round) / 100);
    auto cells = test::cell_copies::CellsOf(board);
    for (const CellList& piece : pieces) {
      ASSERT_EQ(TryOneShapeInMatrix(piece, MaskOf(board)), test::cell_copies::TryOneShape(piece, cells));
    }

    // The widest offset also picks pieces that fit nowhere, whose cells can lie off the board.
    const std::array offsets = {round % 2 ? 41 : 1, 5, 2};
    // Two generators with one seed: equal picks alone would not show that both searches consume
    // the same number of draws, so the next bits are compared as well.
    Random plainDraws(round);
    Random maskDraws(round);
    BoardMask mask = MaskOf(board);
    ASSERT_EQ(GetSmartShapes(3, shapes, names, mask, offsets, maskDraws),
              test::cell_copies::GetSmartShapes(3, shapes, names, cells, offsets, plainDraws));
    ASSERT_EQ(maskDraws.NextBits(), plainDraws.NextBits()) << "both drew as often";

    // A line that is full already counts at every origin.
    for (int i = 0; i < kBoardSize; ++i) board.Paint(round % 2 ? Cell{i, round % 8} : Cell{round % 8, i}, "red");
    // The copied cells do not follow the painted board and have to be taken afresh.
    cells = test::cell_copies::CellsOf(board);
    for (const CellList& piece : pieces) {
      ASSERT_EQ(TryOneShapeInMatrix(piece, MaskOf(board)), test::cell_copies::TryOneShape(piece, cells)) << "full line";
    }
  }
}

TEST(Search, TheHintPicksTheOrderThatClearsMostAndEndsOnAPieceThatFits) {
  const CellList single = {{0, 0}};
  const CellList domino = {{0, 0}, {1, 0}};
  const CellList square = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const CellList tooLarge = {{0, 0}, {8, 0}};

  // Played first, the single block would take the best notch and spoil the square's two lines.
  const BestPut hint = GetBestPut({single, square, tooLarge}, MaskOf(BoardOf({"###..###", "###..###"})));
  // steps[i] is the turn in which piece i is played, so the square goes before the single block.
  // The third piece spans nine columns and can never fit; it must not be given the last turn.
  EXPECT_LT(hint.steps[1], hint.steps[0]);
  EXPECT_NE(hint.steps[2], 2);
  EXPECT_EQ(hint.positions[1], (Cell{3, 0}));
  EXPECT_EQ(hint.positions[2], kNeverPlaced);

  EXPECT_THAT(GetBestPut({domino, domino, domino}, 0).steps, ElementsAre(0, 1, 2)) << "ties go to the first order";
}

TEST(FillSearch, RanksByFitThenLinesThenCompactnessAndPlaysOn) {
  const BlockGrid board = BoardOf({"######..", "######.."});
  const std::vector<Shape> shapes = {ShapeOf({{0, 0}, {8, 0}}), ShapeOf({{0, 0}}), ShapeOf({{0, 0}, {1, 0}}),
                                     ShapeOf({{0, 0}, {1, 0}, {0, 1}, {1, 1}})};

  const auto ranking = GetSortedResultsForAllShapes(board, shapes, Intent::AlsoGetTheScore);
  EXPECT_THAT(ranking[0].fullLines.rows, ElementsAre(0, 1));
  EXPECT_EQ(ranking[0].bestPos, (Cell{6, 0}));
  // The square completes both rows and leaves nothing, and an empty board measures 2.
  EXPECT_EQ(ranking[0].compactness, 2);
  EXPECT_EQ(ranking[1].shape.GetCellCount(), 2);
  EXPECT_FALSE(ranking[3].isPutable);

  std::vector<std::string> errors;
  const LogListener listener([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) errors.emplace_back(text);
  });
  // The picks are ranks 1, 0 and 3 of a ranking made anew on each resulting board. The domino
  // clears one row, the best piece then clears the other, and rank 3 is the piece nine columns
  // wide.
  const auto played = GetFiniteBestShapes(board, shapes, 3, 1, 0, 3);
  ASSERT_EQ(played.size(), 2u) << "the third pick does not fit";
  EXPECT_THAT(errors, ElementsAre("0-------------4", "true", "1-------------4", "true", "2-------------4", "false"));
  EXPECT_EQ(played[1].fullLines.Count(), 1);
  Random random(1);
  EXPECT_THAT(GetSmartShapesToFillMainMatrix(board, shapes, 1, std::array{1}, random),
              ElementsAre(ranking[0].shape.Cells));
  // Four picks are asked for, but there are only three ranks to take them from.
  EXPECT_THROW(GetFiniteBestShapes(board, shapes, 4, 0, 0, 0), std::invalid_argument);
  // (0, 0) is taken, so the scan goes on along the row to (1, 0).
  EXPECT_EQ(TryShapeInMatrix(BoardOf({"#"}), shapes[1], Intent::JustCheckIsPutable).bestPos, (Cell{1, 0}));
}

TEST(GridDebug, PrintsTheTopRowFirstAndDrawsOnlyZerosAndOnes) {
  IntGrid grid{};
  // The first index is x and the second y: one mark in the top row, one at the right end of the
  // bottom row.
  grid[1][7] = grid[7][0] = 1;
  std::string printed;
  const LogListener listener([&](LogLevel, std::string_view text) { printed = text; });
  PrintMatrix(grid);
  EXPECT_THAT(printed, testing::AllOf(testing::StartsWith(" X      \n"), testing::EndsWith("\n       X\n")));

  EXPECT_THAT(RandomizeMatrix(), testing::Each(testing::Each(testing::AnyOf(0, 1))));
  EXPECT_NE(RandomizeMatrix(), RandomizeMatrix());
  EXPECT_TRUE(ContainsList({{1, 2}, {3, 4}}, {3, 4}));
  EXPECT_FALSE(ContainsList({{1, 2}, {3, 4}}, {4, 3}));
}

}  // namespace
}  // namespace zembrel::puzzle
