/*
 * Puts a BoardView of 8 by 8 cells on a canvas and checks its geometry, its fades and the two
 * fills that borrow the board. The fixture provides the tables and the map reader first, then
 * builds the view and its cells. Each test therefore starts with a finished matrix.
 */
#include "effects/board/board_view.h"

#include "effects/board/board_fill.h"
#include "engine/canvas/canvas.h"
#include "engine/core/shared.h"
#include "shell/art/map_reader_manager.h"
#include "support/engine/engine_test.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::effects {
namespace {

using puzzle::Cell;

class BoardOnScreen : public test::EngineTest {
 protected:
  BoardOnScreen() {
    Provide(std::make_shared<puzzle::GameJsonDataManager>(test::ShippedRules().tables));
    Provide(Object::Create("Maps")->Add<shell::MapReaderManager>());
    board = Build(R"(<BoardView blockPref="template:BlockCell" cellsPerSide="8" hasBlockBg="true" size="800 800"/>)",
                  Canvas::Create()->GetObject())
                ->Get<BoardView>();
    board->CreateMatrix();
  }

  const Image& Block(Cell cell) const { return *board->View(cell)->BlockImage(); }

  Ref<BoardView> board;
};

TEST_F(BoardOnScreen, CellsRunFromTheTopLeftAndPointsMapBackToThem) {
  EXPECT_EQ(board->GetObject().Child(0)->Name(), "0-7");
  EXPECT_EQ(board->GetObject().Child(63)->Name(), "7-0");

  const auto expectAt = [](Vec2 point, Vec2 expected) { EXPECT_LT(glm::distance(point, expected), 0.1f); };
  // The board is 800 wide around (540, 960) with cells of 100, so its corner cells lie 350 from
  // the middle: 540 + 350 = 890, 540 - 350 = 190.
  expectAt(board->GetMainMatrixScreenPos(kBoardCenter), {540, 960});
  expectAt(board->GetMainMatrixScreenPos(3), {890, 1310});
  expectAt(board->GetMainMatrixScreenPos(10), {190, 610});
  expectAt(board->GetCenterPosForLine(true, 1), {290, 960});

  EXPECT_EQ(board->CellAt({245, 655}), (Cell{1, 0}));
  // The left edge is at 140: 45 lies 95 outside, less than a cell, and still gives column 0, while
  // 35 lies 105 outside and gives -1. At the top, 1365 is 5 past the edge and gives row 8.
  EXPECT_EQ(board->CellAt({45, 1365}), (Cell{0, 8}));
  EXPECT_EQ(board->CellAt({35, 610}), (Cell{-1, 0}));
}

TEST_F(BoardOnScreen, ABlockDroppedOnAFadingCellStays) {
  board->Show(test::BoardOf({"##R"}));
  for (int x : {0, 1, 2}) board->EliminateBlock({x, 0}, 0.3f);
  EXPECT_FALSE(Block({2, 0}).GetSprite()) << "a gem leaves at once";
  Wait(0.1);
  EXPECT_LT(Block({0, 0}).Alpha(), 1);

  // The old fade has about 0.2 s left here; its end must not clear or dim the new block.
  board->SetBlockForSpecifiedMatrix({0, 0}, true, "blue");
  Wait(0.5);
  EXPECT_EQ(Block({0, 0}).GetSprite().Name(), "blue");
  EXPECT_EQ(Block({0, 0}).Alpha(), 1);
  EXPECT_FALSE(Block({1, 0}).GetSprite());
}

TEST_F(BoardOnScreen, AFillLeavesTheBoardAsItFoundIt) {
  const puzzle::BlockGrid before = test::BoardOf({"#..R", ".##."});
  board->Show(before);
  const Task<> fill = AnimMainMatrixFillAllThenReturn(board, 0.08f, true, 0.08f, {});
  // Sixteen full lines, 8 rows and 8 columns, prove that the board was filled; otherwise a fill
  // that did nothing would pass.
  RunUntil([&] { return board->CheckFullLine().Count() == 16; });
  Await(fill);
  EXPECT_TRUE(board->Shown() == before);
}

TEST_F(BoardOnScreen, EveryAllClearSpellsItsOwnGlyphUntilTheyRunOut) {
  std::set<puzzle::BoardMask> glyphs;
  for (int count = 1; count <= 40; ++count) {
    const Task<> fill = AnimMainMatrixFillAllThenReturnOnAllClear(board, count, {"blue", "red"}, 0, 0.01f, {});
    puzzle::BoardMask lit = 0;
    for (const puzzle::MatrixBlock& block : board->Shown()) {
      if (block.blockType == "red") lit |= puzzle::MaskOf(Cell{block.x, block.y});
    }
    EXPECT_NE(lit, 0u) << count;
    glyphs.insert(lit);
    Await(fill);
  }
  // Forty clears give 36 shapes, so four repeat one already seen.
  EXPECT_EQ(glyphs.size(), 36u);
}

}  // namespace
}  // namespace zembrel::effects
