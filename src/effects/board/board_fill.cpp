/*
 * Runs a wave over the board's empty cells: it paints them row by row from y = 0, then, if asked,
 * empties them again from the last row back. Both public animations only choose the colour of each
 * cell, at random or from a glyph's mask, and hand that choice to Wave, which does the painting
 * and the timing.
 */
#include "effects/board/board_fill.h"

#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "shell/art/map_reader_manager.h"

namespace zembrel::effects {
namespace {

using puzzle::BoardMask;
using puzzle::Cell;
using puzzle::kBoardSize;
using puzzle::MaskOf;

constexpr float kHoldSeconds = 0.2f;
constexpr int kFirstLetter = 10;
constexpr int kLastLetter = 35;

// An empty colour empties the cell.
using Painter = std::function<std::string(Cell)>;

void PaintRow(BoardView& board, BoardMask cells, int y, const Painter& colorOf) {
  for (Cell cell = {0, y}; cell.x < kBoardSize; ++cell.x) {
    if ((cells & MaskOf(cell)) == 0) continue;
    const std::string color = colorOf(cell);
    board.SetBlockForSpecifiedMatrix(cell, !color.empty(), color);
  }
}

// The board and the painter are taken by value because the coroutine can outlive the call that
// starts it.
Task<> Wave(Ref<BoardView> board, Painter colorOf, float upInterval, bool willReturn, float downInterval,
            CancellationToken token) {
  // Taken once, before painting: read again, it would count the wave's own blocks as filled, and
  // the way back would skip them.
  const BoardMask cells = ~MaskOf(board->Shown());
  for (int y = 0; y < kBoardSize; ++y) {
    PaintRow(*board, cells, y, colorOf);
    if (upInterval > 0) co_await Delay(upInterval, token);
  }
  if (!willReturn) co_return;

  if (upInterval > 0) co_await Delay(kHoldSeconds, token);
  for (int y = kBoardSize - 1; y >= 0; --y) {
    PaintRow(*board, cells, y, [](Cell) { return ""; });
    if (downInterval > 0) co_await Delay(downInterval, token);
  }
}

BoardMask GlyphCells(const std::string& glyphName) {
  BoardMask cells = 0;
  // Without such a map the mask stays 0, and the whole wave takes the background colour.
  if (const puzzle::LevelInfo* glyph = Provided<shell::MapReaderManager>().GetMap(glyphName)) {
    for (const auto& cell : glyph->board) cells |= MaskOf(cell.pos);
  }
  return cells;
}

}  // namespace

Task<> AnimMainMatrixFillAllThenReturn(Ref<BoardView> board, float upInterval, bool willReturn, float downInterval,
                                       CancellationToken token) {
  const auto anyColor = [](Cell) { return puzzle::GetRandomBlockType(Shared<Random>(), false); };
  return Wave(board, anyColor, upInterval, willReturn, downInterval, token);
}

Task<> AnimMainMatrixFillAllThenReturnOnAllClear(Ref<BoardView> board, int clearCount, puzzle::AllClearColors colors,
                                                 float upInterval, float downInterval, CancellationToken token) {
  const BoardMask lit = GlyphCells(AllClearGlyphName(clearCount));
  const auto colorOf = [lit, colors](Cell cell) { return lit & MaskOf(cell) ? colors.glyph : colors.background; };
  return Wave(board, colorOf, upInterval, true, downInterval, token);
}

// 9 gives "9", 10 gives "A", 35 gives "Z" and 36 gives "Z+".
std::string AllClearGlyphName(int clearCount) {
  if (clearCount < kFirstLetter) return std::to_string(clearCount);
  if (clearCount > kLastLetter) return "Z+";
  return {static_cast<char>('A' + clearCount - kFirstLetter)};
}

}  // namespace zembrel::effects
