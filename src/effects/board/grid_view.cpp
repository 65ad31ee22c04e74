/*
 * Builds a square of cell views from a template and keeps a record beside them. Changes go through
 * `SetBlockForSpecifiedMatrix`, which writes the record and redraws that cell only if something
 * differs. `CreateMatrix` sizes both the record and the list of views, so the other methods depend
 * on it.
 */
#include "effects/board/grid_view.h"

#include <fmt/format.h>

#include "engine/canvas/camera.h"

namespace zembrel::effects {

using puzzle::Cell;
using puzzle::MatrixBlock;

ZEMBREL_COMPONENT(GridView);

void GridView::Describe(Fields<GridView>& f) {
  f.Add(FIELD(blockPref)).Add(FIELD(cellsPerSide));
  f.Add(FIELD(hasBlockBg)).Add(FIELD(hasShadow));
}

void GridView::CreateMatrix() {
  for (const Ref<Object>& child : GetObject().Children()) child->DestroyNow();
  shown = puzzle::BlockGrid(cellsPerSide, hasBlockBg, hasShadow);
  views.assign(cellsPerSide * cellsPerSide, nullptr);

  for (int y = cellsPerSide - 1; y >= 0; --y) {
    for (int x = 0; x < cellsPerSide; ++x) {
      const Ref<CellView> view = Instantiate(blockPref, GetObject());
      view->GetObject().SetName(fmt::format("{}-{}", x, y));
      view->GetObject().SetAnchoredPosition(CellOffset({x, y}));
      // Equal records are never redrawn later, so without this an empty cell would keep the
      // template's look.
      view->RefreshBlockShow(shown[{x, y}]);
      // The list runs column by column, unlike the children: with 8 per side, cell (2, 5) is at 21
      // here but is child 18.
      views[x * cellsPerSide + y] = view;
    }
  }
}

Vec2 GridView::CellScreenPos(Cell cell) const { return ScreenPosition(View(cell)->GetObject()); }

Vec2 GridView::CellOffset(Vec2 cell) const {
  // With 8 per side, 0 gives 0.5 / 8 - 0.5 = -0.4375 of the size, and 3.5 gives 0, the middle.
  return ((cell + 0.5f) / static_cast<float>(cellsPerSide) - 0.5f) * GetObject().Size();
}

void GridView::Show(const puzzle::BlockGrid& grid) {
  for (const MatrixBlock& block : grid)
    SetBlockForSpecifiedMatrix({block.x, block.y}, block.occupied, block.blockType, block.highlight);
}

void GridView::SetBlockForSpecifiedMatrix(Cell cell, bool occupied, std::string blockType, bool highlight) {
  if (!shown.Contains(cell)) return;
  MatrixBlock& block = shown[cell];
  // Leaving an unchanged cell alone also lets a fade on it run to its end.
  if (block.occupied == occupied && block.blockType == blockType && block.highlight == highlight) return;
  block.occupied = occupied;
  block.blockType = std::move(blockType);
  block.highlight = highlight;
  View(cell)->RefreshBlockShow(block);
}

}  // namespace zembrel::effects
