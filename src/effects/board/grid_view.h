#pragma once

#include "effects/board/cell_view.h"
#include "puzzle/rules/block_grid.h"

namespace zembrel::effects {

// Shows a square grid of cells, which fill its rectangle. It keeps its own record of what it shows, so painting here
// changes no game. The cells are its children, named "x-y", from the top left to the bottom right. No layout moves
// them, so animations may put other children beside them.
//
// Fields: blockPref (the cell's template), cellsPerSide, hasBlockBg, hasShadow.
class GridView : public Component {
 public:
  static void Describe(Fields<GridView>& f);

  // Replaces all children by empty cells. It must come before any other call.
  virtual void CreateMatrix();

  const puzzle::BlockGrid& Shown() const { return shown; }
  // Both take a cell that lies in the grid.
  const Ref<CellView>& View(puzzle::Cell cell) const { return views.at(cell.x * cellsPerSide + cell.y); }
  Vec2 CellScreenPos(puzzle::Cell cell) const;

  // From the middle of the grid to the middle of a cell, or to a point between cells, in the grid's own units.
  Vec2 CellOffset(Vec2 cell) const;

  // Shows the blocks of `grid`, and redraws only the cells that change.
  void Show(const puzzle::BlockGrid& grid);
  // Ignores a cell outside the grid. An empty type empties the cell; an unoccupied one is a preview.
  void SetBlockForSpecifiedMatrix(puzzle::Cell cell, bool occupied, std::string blockType, bool highlight = false);

 protected:
  puzzle::BlockGrid shown;

 private:
  Ref<CellView> blockPref;
  int cellsPerSide = puzzle::kPieceGridSize;
  bool hasBlockBg = false;
  bool hasShadow = false;
  std::vector<Ref<CellView>> views;
};

}  // namespace zembrel::effects
