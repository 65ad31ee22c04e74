#pragma once

#include <algorithm>

#include "engine/core/math.h"
#include "older/game_const.h"

// Where a dragged piece stands for a finger point, and the way back. The play screen places its drag grid with it,
// and whatever plays the board by gestures works out its finger points with the same rule.
namespace zembrel::older {

inline constexpr float kDragRise = 1.2f;
inline constexpr float kDragDrop = 100;

// The middle of the drag grid's bottom edge for a finger at `finger`, in screen points: at the finger's x, and at 1.2
// times its height less 100, so that the piece rises faster than the finger (below it under 500, above it higher up).
constexpr Vec2 DragGridBottomFor(Vec2 finger) { return {finger.x, finger.y * kDragRise - kDragDrop}; }

// The finger point that puts the drag grid's bottom middle at `bottom`.
constexpr Vec2 FingerForDragGridBottom(Vec2 bottom) { return {bottom.x, (bottom.y + kDragDrop) / kDragRise}; }

// The cell of a piece that snaps to the board: its first cell scanning x upward and, within an x, y upward.
inline Cell DragAnchor(const Shape& shape) { return shape.empty() ? Cell{} : std::ranges::min(shape); }

// The board cell under a point, the centre of cell (0, 0) at `zero` and `pitch` between centres. The quotient is cut
// toward zero, so that up to one and a half cells before the first column or row still gives that column or row.
inline Cell SnapToCell(Vec2 point, Vec2 zero, Vec2 pitch) {
  const Vec2 snapped = (point - zero) / pitch + 0.5f;
  return {static_cast<int>(snapped.x), static_cast<int>(snapped.y)};
}

}  // namespace zembrel::older
