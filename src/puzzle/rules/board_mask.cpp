/*
 * Turns grids and pieces into masks and tests all origins of a piece at once: the free cells are
 * shifted back along each offset, and the results are intersected.
 */
#include "puzzle/rules/board_mask.h"

#include <cstdlib>

namespace zembrel::puzzle {
namespace {

// The cells from which a step of `offset` lands on one of `cells`.
BoardMask StepsOnto(BoardMask cells, Cell offset) {
  // Also keeps the shift below at 63 or less; shifting 64 bits by 64 is undefined.
  if (std::abs(offset.x) >= kBoardSize || std::abs(offset.y) >= kBoardSize) return 0;
  // Columns whose step stays within the row: x = 2 leaves columns 0 to 5. Without this, a shifted
  // bit would wrap into a neighbouring row.
  const BoardMask columns = offset.x >= 0 ? kBottomRow >> offset.x : kBottomRow << -offset.x & kBottomRow;
  const int shift = BitIndex(offset);
  return (shift >= 0 ? cells >> shift : cells << -shift) & columns * kLeftColumn;
}

}  // namespace

BoardMask MaskOf(const BlockGrid& board) {
  BoardMask mask = 0;
  for (const MatrixBlock& block : board) {
    if (block.occupied) mask |= MaskOf(Cell{block.x, block.y});
  }
  return mask;
}

BoardMask MaskOf(const CellList& piece, Cell origin) {
  BoardMask mask = 0;
  for (Cell offset : piece) mask |= MaskOf(origin + offset);
  return mask;
}

BoardMask FittingOrigins(const CellList& piece, BoardMask board) {
  const BoardMask free = ~board;
  BoardMask origins = free;
  for (Cell offset : piece) origins &= StepsOnto(free, offset);
  return origins;
}

}  // namespace zembrel::puzzle
