/*
 * Turns finger positions into a place for the drag grid and a preview of the landing. `Begin`
 * fills the grid, `Move` aligns it and searches for a landing when the snapped cell changes, and
 * `End` hands back the landing last previewed. The real board is only read: previews are painted
 * on the shown grid and undone by copying the board over it. `FingerToPlace` works the other way
 * round, from a board cell to the finger point that reaches it.
 */
#include "older/tray_drag.h"

#include <array>

#include "frame/audio_system.h"
#include "frame/ui_tools.h"
#include "older/drag_rule.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr int kBottomMiddle = 8;  // The drag grid stands on the finger by the middle of its bottom edge.
constexpr float kDragGrowFrom = 0.7f;
constexpr float kDragGrowSeconds = 0.1f;

}  // namespace

void PaintLanding(MainMatrix& shown, const std::string& blockType, const puzzle::CellList& poses) {
  // The piece goes on first, so that the line test below counts its cells as filled.
  for (Cell cell : poses) SetBlockForSpecifiedMatrix(shown, false, blockType, cell);
  const auto full = [&shown](Cell from, Cell step) {
    for (Cell cell = from; shown.Contains(cell); cell = cell + step) {
      if (!shown[cell].blockType) return false;
    }
    return true;
  };
  // Only lines through the piece can become full, so only those are tested. Cells (3, 3), (4, 3)
  // and (5, 3) test columns 3 to 5 and row 3.
  std::array<bool, kMainLen> fullX{};
  std::array<bool, kMainLen> fullY{};
  for (Cell cell : poses) {
    fullX[cell.x] = full({cell.x, 0}, {0, 1});
    fullY[cell.y] = full({0, cell.y}, {1, 0});
  }
  // Called for cells of full lines only, where `blockType` is set and can be dereferenced. A gem
  // keeps its type, so the preview still shows which gem it is.
  const auto takeColour = [&](Cell cell) {
    MatrixBlock& block = shown[cell];
    if (block.blockType == blockType) return;
    if (IsGem(*block.blockType)) {
      block.highlight = true;
    } else {
      block.blockType = blockType;
    }
  };
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; fullX[x] && y < kMainLen; ++y) takeColour({x, y});
  }
  for (int y = 0; y < kMainLen; ++y) {
    for (int x = 0; fullY[y] && x < kMainLen; ++x) takeColour({x, y});
  }
}

void TrayDrag::Begin(int idx, const BottomMatrixData& tray, Vec2 finger, int pointer) {
  held = idx;
  heldBy = pointer;
  ClearSpecifiedMatrix(grid.cells);
  for (Cell cell : tray.shape) SetBlockForSpecifiedMatrix(grid.cells, true, tray.blockType, cell);
  if (!tray.gemType.empty()) SetBlockForSpecifiedMatrix(grid.cells, true, tray.gemType, tray.gemPos);
  grid.Refresh();
  grid.parent->SetActive(true);
  ui::ExpandOnce(grid.parent, kDragGrowFrom, 1, kDragGrowSeconds);
  frame::UiTools::Its().AlignUiToScreenPos(*grid.parent, finger, kBottomMiddle);
  // Forgets the last drag's cell, so the first move searches even if it snaps to that same cell.
  snappedAt.reset();
  frame::AudioSystem::Its().PlaySound("BeginDrag");
}

void TrayDrag::Move(Vec2 finger, const BottomMatrixData& tray, const MainMatrix& board, BlockGrid& shown,
                    const BoardGeometry& geometry, const std::function<bool(const puzzle::CellList&)>& allows) {
  if (!held) return;
  frame::UiTools::Its().AlignUiToScreenPos(*grid.parent, DragGridBottomFor(finger), kBottomMiddle);
  const Shape& shape = tray.shape;
  const Cell anchor = DragAnchor(shape);
  // Read after the grid was aligned, as the cell's screen position depends on it.
  const Cell snapped = SnapToCell(ScreenPosOf(*grid.View(anchor)), geometry.zero, geometry.pitch);
  if (snappedAt == snapped) return;
  snappedAt = snapped;
  // `LandingCells` is given the place of the piece's first cell, not of the anchor. With the first
  // cell at (0, 0), the anchor at (0, 1) and a snap to (4, 5), that is (4, 4).
  std::optional<puzzle::CellList> landing = LandingCells(shape, board, snapped + (shape.front() - anchor));
  if (landing && !allows(*landing)) landing.reset();
  // Also true when there was no landing and still is none, so nothing is repainted and no sound
  // plays.
  if (landing == previewed) return;
  // The old preview has to go before the new one is painted, or their colours would mix.
  ClearPreview(board, shown);
  if (!landing) return;
  previewed = landing;
  PaintLanding(shown.cells, *tray.blockType, *landing);
  shown.Refresh();
  frame::AudioSystem::Its().PlaySound("DragPaint");
}

std::optional<puzzle::CellList> TrayDrag::End(const MainMatrix& board, BlockGrid& shown) {
  held.reset();
  grid.parent->SetActive(false);
  // Copied first, because `ClearPreview` resets `previewed`.
  std::optional<puzzle::CellList> landing = previewed;
  ClearPreview(board, shown);
  return landing;
}

void TrayDrag::ClearPreview(const MainMatrix& board, BlockGrid& shown) {
  if (!previewed) return;
  // Copies the whole board, since a preview may have recoloured or lit full lines far from the
  // piece.
  shown.cells = board;
  shown.Refresh();
  previewed.reset();
}

Vec2 TrayDrag::FingerToPlace(const Shape& shape, Cell at, const BoardGeometry& geometry) const {
  // The reverse of the shift in `Move`: a first cell at (4, 4) with the anchor one further in y
  // gives (4, 5).
  const Cell onBoard = shape.empty() ? at : at + (DragAnchor(shape) - shape.front());
  const Vec2 target = geometry.zero + Vec2(onBoard.x, onBoard.y) * geometry.pitch;
  // The snapping cell stands off the grid's bottom middle by its place in the grid's own layout (the grid may not have
  // been shown yet), in local units of the grid's parent, `perPoint` of them to a screen point.
  const Ref<Object> parent = grid.parent->Parent();
  // Taking the difference of two points cancels the parent's origin. If 0 maps to -50 and 100 to
  // 150, there are 2 units to a point, and an offset of 30 units is 15 points.
  const Vec2 perPoint =
      (frame::UiTools::ScreenToLocalUiPos(Vec2(100), parent) - frame::UiTools::ScreenToLocalUiPos(Vec2(0), parent)) /
      100.f;
  const Vec2 offset = grid.View(DragAnchor(shape))->GetObject().AnchoredPosition() +
                      frame::AlignShift(kBottomMiddle, grid.parent->Size(), Vec2(0), Vec2(0));
  return FingerForDragGridBottom(target - offset / perPoint);
}

}  // namespace zembrel::older
