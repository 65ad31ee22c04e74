/*
 * Answers questions about a grid mostly by turning it into a bit mask first, so that the grid and
 * the search share one set of rules. Only the placement check and the clearing of lines touch the
 * grid's cells directly.
 */
#include "puzzle/rules/board.h"

#include <algorithm>

namespace zembrel::puzzle {

CellList FullLines::Cells() const {
  CellList cells;
  for (int x : columns) {
    for (int y = 0; y < kBoardSize; ++y) cells.push_back({x, y});
  }
  for (int y : rows) {
    for (int x = 0; x < kBoardSize; ++x) {
      // Skips crossings that the columns already gave, so one row and one column yield 15 cells,
      // not 16. The search needs `columns` in ascending order.
      if (!std::ranges::binary_search(columns, x)) cells.push_back({x, y});
    }
  }
  return cells;
}

bool CheckPosPutable(const BlockGrid& board, const Shape& shape, Cell pos) {
  // Contains must come first, because operator[] does not check its index.
  return std::ranges::all_of(
      shape.Cells, [&](Cell offset) { return board.Contains(pos + offset) && !board[pos + offset].occupied; });
}

FullLines GetFullLines(BoardMask board) {
  const LineMarks marks = FindFullLines(board);
  FullLines lines;
  for (int i = 0; i < kBoardSize; ++i) {
    if (marks.rows & MaskOf(Cell{0, i})) lines.rows.push_back(i);
    if (marks.columns & MaskOf(Cell{i, 0})) lines.columns.push_back(i);
  }
  return lines;
}

FullLines GetFullLines(const BlockGrid& board) { return GetFullLines(MaskOf(board)); }

bool CheckIsMatrixEmpty(const BlockGrid& board) { return MaskOf(board) == 0; }

ClearedLines ClearRowAndCol(BlockGrid& board) {
  // The lines are found before a cell is freed; otherwise clearing a column would break the rows
  // that cross it.
  const FullLines lines = GetFullLines(board);
  for (Cell cell : lines.Cells()) board[cell].occupied = false;
  return {lines.columns, lines.rows};
}

float CalculateMetrics(const BlockGrid& grid) { return CalculateMetrics(MaskOf(grid)); }

bool CheckShapePaintableInMatrix(const CellList& piece, BoardMask board) {
  return FittingOrigins(ToBoardForm(piece), board) != 0;
}

}  // namespace zembrel::puzzle
