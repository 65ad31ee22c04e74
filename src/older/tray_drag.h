#pragma once

#include <functional>
#include <optional>
#include <string>

#include "older/block_grid.h"
#include "older/score_feedback.h"

namespace zembrel::older {

// Ghosts of a piece of `blockType` on `poses` of the shown board; the lines that it would complete take its colour,
// and their gems light up.
void PaintLanding(MainMatrix& shown, const std::string& blockType, const puzzle::CellList& poses);

// A drag of a tray's piece: the drag grid holds the piece and follows the finger by the drag rule, and the board shows
// where the piece would land. The play screen says which piece, on which board and where it may go; the drag keeps
// only what it shows. Its grid is the drag grid, which the tutorial's hint also shows its ghost on.
class TrayDrag {
 public:
  // The grid made under the play screen's drag grid.
  void Attach(const BlockGrid& dragGrid) { grid = dragGrid; }
  const BlockGrid& Grid() const { return grid; }

  // The tray whose piece is held, if one is.
  std::optional<int> Held() const { return held; }
  // Whether the piece is held by the finger `pointer`: another finger's moves and its letting go are not the drag's.
  bool IsHeldBy(int pointer) const { return held && pointer == heldBy; }
  // Picks up tray `idx`'s piece with the finger `pointer`: on the press the grid stands on the finger itself; the first
  // move lifts it.
  void Begin(int idx, const BottomMatrixData& tray, Vec2 finger, int pointer);
  // Places the grid for the finger; a move onto another board cell looks for a landing again, that `allows` takes,
  // and previews it on `shown`, which shows `board`.
  void Move(Vec2 finger, const BottomMatrixData& tray, const MainMatrix& board, BlockGrid& shown,
            const BoardGeometry& geometry, const std::function<bool(const puzzle::CellList&)>& allows);
  // Lets go: the board shows `board` again. The previewed landing, if there was one.
  std::optional<puzzle::CellList> End(const MainMatrix& board, BlockGrid& shown);

  // The finger point at which the grid, placed by the drag rule, holds the piece's snapping cell on the centre of the
  // board cell that it takes when the piece's first cell goes to `at`, on a board measured as `geometry`.
  Vec2 FingerToPlace(const Shape& shape, Cell at, const BoardGeometry& geometry) const;

 private:
  void ClearPreview(const MainMatrix& board, BlockGrid& shown);

  BlockGrid grid;
  std::optional<int> held;
  int heldBy = 0;
  std::optional<puzzle::CellList> previewed;
  std::optional<Cell> snappedAt;  // Of the running drag's last move.
};

}  // namespace zembrel::older
