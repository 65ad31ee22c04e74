/*
 * Lays one preview at a time over the board's record and takes it back. Painting a preview saves
 * the record first, and the next preview or its removal shows the saved one again. Landing a piece
 * or rebuilding the grid drops the saved record without showing it. Listeners follow this through
 * `previewChanged`.
 */
#include "effects/board/board_view.h"

#include "puzzle/rules/block_type.h"

namespace zembrel::effects {
namespace {

using puzzle::Cell;
using puzzle::MatrixBlock;

constexpr float kLast = puzzle::kBoardSize - 1;
constexpr float kMiddle = kLast / 2;

}  // namespace

ZEMBREL_COMPONENT(BoardView);

void BoardView::CreateMatrix() {
  EndPreview();
  GridView::CreateMatrix();
}

void BoardView::PaintTipForMainMatrix(const std::string& blockType, const puzzle::CellList& cells,
                                      const puzzle::FullLines& lines) {
  // The old preview goes first, or its ghosts would be saved as part of the board.
  BackPaintTipForMainMatrix();
  prevMatrix = shown;
  for (Cell cell : cells) SetBlockForSpecifiedMatrix(cell, false, blockType);
  for (Cell cell : lines.Cells()) {
    const MatrixBlock& block = shown[cell];
    // A gem keeps its type and is highlighted instead of recoloured.
    const bool isGem = puzzle::IsGem(block.blockType);
    SetBlockForSpecifiedMatrix(cell, block.occupied, isGem ? block.blockType : blockType, isGem);
  }
  previewChanged.Emit({lines, blockType});
}

void BoardView::BackPaintTipForMainMatrix() {
  if (const std::optional<puzzle::BlockGrid> under = EndPreview()) Show(*under);
}

std::optional<puzzle::BlockGrid> BoardView::EndPreview() {
  if (prevMatrix) previewChanged.Emit({});
  return std::exchange(prevMatrix, std::nullopt);
}

void BoardView::Land(const puzzle::CellList& cells, const puzzle::BlockGrid& board) {
  EndPreview();
  for (Cell cell : cells) SetBlockForSpecifiedMatrix(cell, true, board[cell].blockType);
}

void BoardView::EliminateBlock(Cell cell, float seconds) {
  if (puzzle::IsGem(shown[cell].blockType)) return SetBlockForSpecifiedMatrix(cell, false, {});
  // The record empties before the fade starts, so `CheckFullLine` stops counting the cell while
  // its block is still visible.
  shown.Erase(cell);
  View(cell)->FadeTo(shown[cell], seconds);
}

puzzle::FullLines BoardView::CheckFullLine() const {
  puzzle::BoardMask painted = 0;
  for (const MatrixBlock& block : shown) {
    if (!block.blockType.empty()) painted |= puzzle::MaskOf(Cell{block.x, block.y});
  }
  return puzzle::GetFullLines(painted);
}

Vec2 BoardView::GetMainMatrixScreenPos(int type) const {
  if (type < 1 || type > 9) return CellScreenPos({0, 0});
  // 5 gives key (1, 1) and so the point (3.5, 3.5); 2 gives (1, 0), the middle of the top row at
  // (3.5, 7).
  const Vec2 key = {(type - 1) % 3, (type - 1) / 3};
  return ScreenPosAt({key.x * kMiddle, kLast - key.y * kMiddle});
}

Vec2 BoardView::GetCenterPosForLine(bool isX, int idx) const {
  return ScreenPosAt(isX ? Vec2(idx, kMiddle) : Vec2(kMiddle, idx));
}

Cell BoardView::CellAt(Vec2 screenPoint) const {
  // Positions are cell centres, so adding half a cell makes the cut pick the nearest one: 2.4
  // becomes 2.9 and gives 2, 2.6 becomes 3.1 and gives 3.
  const Vec2 cells = (screenPoint - CellScreenPos({0, 0})) / CellPitch() + 0.5f;
  return {static_cast<int>(cells.x), static_cast<int>(cells.y)};
}

}  // namespace zembrel::effects
