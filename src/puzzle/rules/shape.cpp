/*
 * Measures how far a piece's cells reach from the origin along each axis, and shifts a piece so
 * that its reference cell lands on the origin.
 */
#include "puzzle/rules/shape.h"

#include <algorithm>

namespace zembrel::puzzle {
namespace {

int Extent(const CellList& cells, int Cell::* axis) {
  int largest = 0;
  for (Cell cell : cells) largest = std::max(largest, cell.*axis);
  return largest + 1;
}

}  // namespace

int Shape::XLen() const { return Extent(Cells, &Cell::x); }
int Shape::YLen() const { return Extent(Cells, &Cell::y); }

Cell ReferenceCell(const CellList& piece) { return std::ranges::min(piece); }

CellList ToBoardForm(const CellList& piece) {
  // std::ranges::min needs at least one element, so an empty piece must return before its
  // reference cell is sought.
  if (piece.empty()) return {};
  const Cell reference = ReferenceCell(piece);
  CellList offsets = piece;
  for (Cell& cell : offsets) cell = cell - reference;
  return offsets;
}

}  // namespace zembrel::puzzle
