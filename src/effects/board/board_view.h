#pragma once

#include <optional>

#include "effects/board/grid_view.h"
#include "puzzle/rules/board.h"

namespace zembrel::effects {

// Points of the board, numbered like a phone's keypad over the centres of its cells.
inline constexpr int kBoardTopCenter = 2;
inline constexpr int kBoardCenter = 5;

// The lines that a previewed drop would clear, and the colour of its piece.
struct PreviewedLines {
  puzzle::FullLines lines;
  std::string blockType;
};

// The 8 by 8 board on the screen: what dragging and the effects work on. Screen points are measured when asked for.
class BoardView : public GridView {
 public:
  void CreateMatrix() override;

  // Marks where a piece would land, and turns the lines that it would complete to its colour. Replaces a preview. The
  // lines come from the game, since the board on screen may still hold blocks that are fading out.
  void PaintTipForMainMatrix(const std::string& blockType, const puzzle::CellList& cells,
                             const puzzle::FullLines& lines);
  void BackPaintTipForMainMatrix();
  // Shows the piece on its cells. Lines that it completes keep the colour that the preview gave them.
  void Land(const puzzle::CellList& cells, const puzzle::BlockGrid& board);
  // With no lines when a preview ends.
  Observable<PreviewedLines> OnPreviewChanged() const { return previewChanged; }

  // Empties the cell at once and fades its block. A gem vanishes instead.
  void EliminateBlock(puzzle::Cell cell, float seconds);

  // The lines that are full on screen. Previewed cells count as filled.
  puzzle::FullLines CheckFullLine() const;

  // Cell (0, 0) for a number outside 1 to 9.
  Vec2 GetMainMatrixScreenPos(int type) const;
  // The middle of a column (`isX`) or of a row.
  Vec2 GetCenterPosForLine(bool isX, int idx) const;
  // The cell under a screen point, which may lie off the board. Cutting toward zero lets the first column and row
  // reach one cell beyond the edge.
  puzzle::Cell CellAt(Vec2 screenPoint) const;

 private:
  // Gives what lay under the preview, if there was one.
  std::optional<puzzle::BlockGrid> EndPreview();
  Vec2 CellPitch() const { return CellScreenPos({1, 1}) - CellScreenPos({0, 0}); }
  Vec2 ScreenPosAt(Vec2 cell) const { return CellScreenPos({0, 0}) + cell * CellPitch(); }

  std::optional<puzzle::BlockGrid> prevMatrix;  // What lies under the preview.
  Subject<PreviewedLines> previewChanged;
};

}  // namespace zembrel::effects
