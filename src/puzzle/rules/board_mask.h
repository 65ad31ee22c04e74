#pragma once

#include <bit>
#include <cstdint>

#include "puzzle/rules/block_grid.h"
#include "puzzle/rules/cell.h"

// The board as 64 bits, which is all that the rules need to know of it and what makes the search fast.
namespace zembrel::puzzle {

// Bit y * 8 + x stands for cell (x, y), so rising bits scan row by row from the bottom left.
using BoardMask = std::uint64_t;

inline constexpr BoardMask kBottomRow = 0xff;
inline constexpr BoardMask kLeftColumn = 0x0101010101010101;

constexpr bool OnBoard(Cell cell) { return cell.x >= 0 && cell.y >= 0 && cell.x < kBoardSize && cell.y < kBoardSize; }
constexpr int BitIndex(Cell cell) { return cell.y * kBoardSize + cell.x; }
// Nothing for a cell off the board.
constexpr BoardMask MaskOf(Cell cell) { return OnBoard(cell) ? BoardMask{1} << BitIndex(cell) : 0; }
// The mask must not be empty.
constexpr Cell FirstCell(BoardMask mask) {
  const int index = std::countr_zero(mask);
  return {index % kBoardSize, index / kBoardSize};
}

// The occupied cells of a board.
BoardMask MaskOf(const BlockGrid& board);
// A piece with its origin at `origin`, less any cells that fall off the board.
BoardMask MaskOf(const CellList& piece, Cell origin);

// The full lines of a board, each marked by its first cell.
struct LineMarks {
  BoardMask rows = 0;     // In the left column.
  BoardMask columns = 0;  // In the bottom row.

  constexpr int Count() const { return std::popcount(rows) + std::popcount(columns); }
  constexpr BoardMask Cells() const { return rows * kBottomRow | columns * kLeftColumn; }
};

constexpr LineMarks FindFullLines(BoardMask board) {
  BoardMask rows = board & board >> 4;
  rows &= rows >> 2;
  rows &= rows >> 1;
  BoardMask columns = board & board >> 32;
  columns &= columns >> 16;
  columns &= columns >> 8;
  return {rows & kLeftColumn, columns & kBottomRow};
}

constexpr BoardMask WithoutFullLines(BoardMask board) { return board & ~FindFullLines(board).Cells(); }

// Sides of occupied cells that face an empty cell or the edge.
constexpr int ExposedSides(BoardMask board) {
  const int sideBySide = std::popcount(board & board << 1 & ~kLeftColumn);
  const int stacked = std::popcount(board & board << kBoardSize);
  return 4 * std::popcount(board) - 2 * (sideBySide + stacked);
}

// Every origin at which all of the piece lies on free cells of the board. The origin's own cell must be free too.
BoardMask FittingOrigins(const CellList& piece, BoardMask board);

}  // namespace zembrel::puzzle
