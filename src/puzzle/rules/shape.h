#pragma once

#include <string>
#include <vector>

#include "puzzle/rules/cell.h"

namespace zembrel::puzzle {

// A row of the shape table or of the tray preview table.
struct Shape {
  std::string Name;  // Its second part, split at "_", is the class by which random pieces are weighted.
  CellList Cells;
  std::vector<int> Anchor;
  int Weight = 0;

  int GetCellCount() const { return static_cast<int>(Cells.size()); }
  // The extent from the origin: at least 1, and blind to negative offsets.
  int XLen() const;
  int YLen() const;
};

// The cell by which a piece is held and placed: the lowest x, then the lowest y. The piece must have a cell.
Cell ReferenceCell(const CellList& piece);

// The piece as offsets from its reference cell.
CellList ToBoardForm(const CellList& piece);

}  // namespace zembrel::puzzle
