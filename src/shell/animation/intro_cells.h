#pragma once

#include "puzzle/rules/cell.h"
#include "shell/animation/intro_table.h"

// The orders in which intros visit the board: groups of cells, one group after the other.
namespace zembrel::shell {

using CellGroups = std::vector<puzzle::CellList>;

// The board has no middle cell; this one lies half a cell above and to the right of its middle.
inline constexpr puzzle::Cell kCenterCell = {4, 4};

// A row runs from the left, a column from the bottom.
CellGroups RowsBottomToTop();
CellGroups RowsTopToBottom();
CellGroups ColumnsRightToLeft();

// The rings around `kCenterCell` from the inside out, each as its top, right, bottom and left side, clockwise. A side
// may be empty or lie off the board. A ring that `closes` ends its left side on the corner that its top began with, so
// that the walk meets that corner twice.
inline constexpr int kSidesPerRing = 4;
CellGroups RingSides(bool closes = false);

// The groups of the table's order.
CellGroups LinesOf(IntroOrder order, bool ringsClose = false);

puzzle::CellList OneByOne(const CellGroups& groups);

}  // namespace zembrel::shell
