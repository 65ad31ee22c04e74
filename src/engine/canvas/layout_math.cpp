/*
 * Does the arithmetic of layouts on plain numbers, one axis at a time. Requests are first combined
 * into a total, and the placing of a run starts from that same total, so measuring and placing
 * agree about gaps. Equal cells have their own pair of functions, one to count them and one to
 * give their length.
 */
#include "engine/canvas/layout_math.h"

#include <algorithm>
#include <cmath>

namespace zembrel {

LayoutSize MeasureAlong(std::span<const LayoutSize> items, float spacing) {
  // Without this, `size() - 1` would wrap round to a huge count of gaps.
  if (items.empty()) return {};
  const float gaps = spacing * static_cast<float>(items.size() - 1);
  LayoutSize total{gaps, gaps, 0};
  for (const LayoutSize& item : items) {
    total.min += item.min;
    total.preferred += item.preferred;
    total.flexible += item.flexible;
  }
  return total;
}

LayoutSize MeasureAcross(std::span<const LayoutSize> items) {
  LayoutSize total;
  for (const LayoutSize& item : items) {
    total.min = std::max(total.min, item.min);
    total.preferred = std::max(total.preferred, item.preferred);
    total.flexible = std::max(total.flexible, item.flexible);
  }
  return total;
}

std::vector<LayoutSpan> PlaceAlong(std::span<const LayoutSize> items, float room, float spacing, float align) {
  const LayoutSize total = MeasureAlong(items, spacing);
  const float wanted = total.preferred - total.min;
  // The part of the way from minimum to preferred that the room allows. Two items of {50, 100, 0}
  // with spacing 10 in a room of 160 have minimums of 110 and want 100 more; half is granted, so
  // each gets 75 and the second starts at 85. Below the minimums this is 0 and the run overflows.
  const float granted = wanted > 0 ? std::clamp((room - total.min) / wanted, 0.0f, 1.0f) : 0;
  const float spare = std::max(0.0f, room - total.preferred);
  const float perFlexible = total.flexible > 0 ? spare / total.flexible : 0;

  std::vector<LayoutSpan> spans;
  spans.reserve(items.size());
  // Flexible items use up the spare room, which leaves nothing to align.
  float position = total.flexible > 0 ? 0 : spare * align;
  for (const LayoutSize& item : items) {
    const float size = std::lerp(item.min, item.preferred, granted) + item.flexible * perFlexible;
    spans.push_back({position, size});
    position += size + spacing;
  }
  return spans;
}

LayoutSpan PlaceAcross(const LayoutSize& item, float room, float align) {
  // The minimum wins over the room, and the start then turns negative unless `align` is 0.
  const float size = std::max(item.min, item.flexible > 0 ? room : std::min(room, item.preferred));
  return {(room - size) * align, size};
}

int CellsThatFit(float room, float cell, float spacing) {
  // Cells sized by dividing the room must all fit, whatever the rounding.
  constexpr float kTolerance = 0.01f;
  constexpr float kMostCells = 1e6f;
  if (cell + spacing <= 0) return 1;
  // The last cell needs no gap after it, so one spacing is added to the room: 320 with cells of
  // 100 and gaps of 10 gives 330 / 110 = 3. Clamping before the cast keeps the value within an
  // `int`.
  return static_cast<int>(std::clamp((room + spacing + kTolerance) / (cell + spacing), 1.0f, kMostCells));
}

float CellsLength(int count, float cell, float spacing) {
  return count > 0 ? static_cast<float>(count) * (cell + spacing) - spacing : 0;
}

}  // namespace zembrel
