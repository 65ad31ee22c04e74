/*
 * Builds each visiting order from straight runs of cells, given by a start, a step and a count.
 * Rows and columns are parallel runs across the board, and rings are four runs around
 * `kCenterCell`. LinesOf maps a table's order to its groups, which OneByOne flattens for intros
 * that move single blocks.
 */
#include "shell/animation/intro_cells.h"

namespace zembrel::shell {
namespace {

using puzzle::Cell;
using puzzle::CellList;
using puzzle::kBoardSize;

constexpr Cell kRight = {1, 0};
constexpr Cell kLeft = {-1, 0};
constexpr Cell kUp = {0, 1};
constexpr Cell kDown = {0, -1};

// A count of zero or less gives an empty run, which RingSides relies on for its innermost ring.
CellList Run(Cell first, Cell step, int count) {
  CellList cells;
  for (Cell cell = first; std::ssize(cells) < count; cell = cell + step) cells.push_back(cell);
  return cells;
}

CellGroups Lines(Cell first, Cell across, Cell along) {
  CellGroups lines;
  for (Cell start : Run(first, across, kBoardSize)) lines.push_back(Run(start, along, kBoardSize));
  return lines;
}

}  // namespace

CellGroups RowsBottomToTop() { return Lines({0, 0}, kUp, kRight); }

CellGroups RowsTopToBottom() { return Lines({0, kBoardSize - 1}, kDown, kRight); }

CellGroups ColumnsRightToLeft() { return Lines({kBoardSize - 1, 0}, kLeft, kUp); }

// Ring 1 around (4, 4) runs (3, 5) to (5, 5), (5, 4) to (5, 3), (4, 3) to (3, 3), then (3, 4),
// plus (3, 5) again if it closes. Empty sides are kept, so every ring adds `kSidesPerRing` groups.
CellGroups RingSides(bool closes) {
  CellGroups sides;
  for (int d = 0; d <= kCenterCell.x; ++d) {
    sides.push_back(Run(kCenterCell + Cell{-d, d}, kRight, 2 * d + 1));
    sides.push_back(Run(kCenterCell + Cell{d, d - 1}, kDown, 2 * d));
    sides.push_back(Run(kCenterCell + Cell{d - 1, -d}, kLeft, 2 * d));
    sides.push_back(Run(kCenterCell + Cell{-d, 1 - d}, kUp, closes ? 2 * d : 2 * d - 1));
  }
  return sides;
}

CellGroups LinesOf(IntroOrder order, bool ringsClose) {
  switch (order) {
    case IntroOrder::RowsBottomToTop: return RowsBottomToTop();
    case IntroOrder::ColumnsRightToLeft: return ColumnsRightToLeft();
    case IntroOrder::RowsTopToBottom: return RowsTopToBottom();
    case IntroOrder::RingsOutward: return RingSides(ringsClose);
  }
  return {};
}

// Keeps repeats: the corner of a closed ring appears twice.
CellList OneByOne(const CellGroups& groups) {
  CellList cells;
  for (const CellList& group : groups) cells.insert(cells.end(), group.begin(), group.end());
  return cells;
}

}  // namespace zembrel::shell
