#pragma once

#include <vector>

#include "puzzle/rules/block_grid.h"
#include "puzzle/rules/board_mask.h"
#include "puzzle/rules/shape.h"

// What can be asked of an 8 by 8 board. Only `occupied` is read or written.
namespace zembrel::puzzle {

// Both lists ascend. A crossing cell lies in both of its lines.
struct FullLines {
  std::vector<int> rows;
  std::vector<int> columns;

  int Count() const { return static_cast<int>(rows.size() + columns.size()); }
  // Each cell once: column by column, then what is left of each row.
  CellList Cells() const;

  friend bool operator==(const FullLines&, const FullLines&) = default;
};

// Columns come first here, unlike FullLines.
struct ClearedLines {
  std::vector<int> columns;
  std::vector<int> rows;
};

struct PutScore {
  float metric = 0;
  int lines = 0;
};

inline constexpr float kEmptyBoardMetric = 2;

// Whether every cell of the shape lands on a free cell of the board.
bool CheckPosPutable(const BlockGrid& board, const Shape& shape, Cell pos);

FullLines GetFullLines(BoardMask board);
FullLines GetFullLines(const BlockGrid& board);

bool CheckIsMatrixEmpty(const BlockGrid& board);

ClearedLines ClearRowAndCol(BlockGrid& board);

// Exposed sides per occupied cell: 4 for a lone block, and lower the more compact the board is.
constexpr float CalculateMetrics(BoardMask board) {
  if (board == 0) return kEmptyBoardMetric;
  return static_cast<float>(ExposedSides(board)) / static_cast<float>(std::popcount(board));
}
// Takes a grid of up to 8 by 8 cells.
float CalculateMetrics(const BlockGrid& grid);

// The lines that the board would clear, and the metric of what would be left.
constexpr PutScore GetPutScore(BoardMask board) {
  const LineMarks lines = FindFullLines(board);
  // Most trials of a search clear nothing, and counting bits is most of their cost.
  if ((lines.rows | lines.columns) == 0) return {CalculateMetrics(board), 0};
  return {CalculateMetrics(board & ~lines.Cells()), lines.Count()};
}

// Whether the piece, in board or tray form, fits anywhere.
bool CheckShapePaintableInMatrix(const CellList& piece, BoardMask board);

}  // namespace zembrel::puzzle
