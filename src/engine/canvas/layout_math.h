#pragma once

#include <span>
#include <vector>

namespace zembrel {

// What something asks of a layout along one axis. Room goes first to minimums, then towards preferred sizes, and what
// is left is shared in proportion to `flexible`.
struct LayoutSize {
  float min = 0;
  float preferred = 0;
  float flexible = 0;

  bool operator==(const LayoutSize&) const = default;
};

// A stretch of one axis, measured from the start of the room (its left or top edge).
struct LayoutSpan {
  float start = 0;
  float size = 0;

  bool operator==(const LayoutSpan&) const = default;
};

// What items ask for together when they follow one another, and when they stand side by side.
LayoutSize MeasureAlong(std::span<const LayoutSize> items, float spacing);
LayoutSize MeasureAcross(std::span<const LayoutSize> items);

// Shares `room` among items that follow one another. `align` (0 start, 1 end) places the run when it leaves room over.
std::vector<LayoutSpan> PlaceAlong(std::span<const LayoutSize> items, float room, float spacing, float align);

// Places one item across the run: a flexible one fills the room.
LayoutSpan PlaceAcross(const LayoutSize& item, float room, float align);

// How many cells fit in `room`; at least one.
int CellsThatFit(float room, float cell, float spacing);

// The length of `count` cells with their gaps.
float CellsLength(int count, float cell, float spacing);

}  // namespace zembrel
