#pragma once

#include <compare>
#include <vector>

namespace zembrel::puzzle {

inline constexpr int kBoardSize = 8;
inline constexpr int kPieceGridSize = 5;
inline constexpr int kTraySlots = 3;

// A position or an offset in a grid: x is the column from the left, y the row from the bottom.
// Cells order by x, then y, which is the order in which grids are scanned.
struct Cell {
  int x = 0;
  int y = 0;

  friend auto operator<=>(const Cell&, const Cell&) = default;
  friend Cell operator+(Cell a, Cell b) { return {a.x + b.x, a.y + b.y}; }
  friend Cell operator-(Cell a, Cell b) { return {a.x - b.x, a.y - b.y}; }
};

// A piece, either as offsets from its origin (board form) or as cells of a 5 by 5 grid (tray form).
using CellList = std::vector<Cell>;

}  // namespace zembrel::puzzle
