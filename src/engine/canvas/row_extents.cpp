/*
 * Stores row heights and works out their tops on demand. A change at one row drops the cached tops
 * after it, and Top extends the cache again as far as asked. The first entry, 0, is never dropped.
 */
#include "engine/canvas/row_extents.h"

#include <algorithm>

namespace zembrel {

void RowExtents::SetSpacing(float value) {
  spacing = value;
  ForgetTopsAfter(0);
}

void RowExtents::Insert(int index, int count, float height) {
  heights.insert(heights.begin() + index, static_cast<size_t>(count), height);
  ForgetTopsAfter(index);
}

void RowExtents::Remove(int index, int count) {
  heights.erase(heights.begin() + index, heights.begin() + index + count);
  ForgetTopsAfter(index);
}

void RowExtents::SetHeight(int index, float height) {
  heights.at(static_cast<size_t>(index)) = height;
  ForgetTopsAfter(index);
}

float RowExtents::Top(int index) const {
  const auto wanted = static_cast<size_t>(index);
  while (tops.size() <= wanted) tops.push_back(tops.back() + heights.at(tops.size() - 1) + spacing);
  return tops[wanted];
}

RowExtents::Range RowExtents::Between(float top, float bottom) const {
  // Fills the cache for the search, which leaves out the last entry because no row starts there.
  Top(Count());
  const auto firstStartingFrom = [this](float position) {
    return static_cast<int>(std::lower_bound(tops.begin(), tops.end() - 1, position) - tops.begin());
  };
  Range range{firstStartingFrom(top), firstStartingFrom(bottom)};
  // With rows of 100 and spacing 10, a stretch from 150 finds row 2 at 220, then steps back to row
  // 1, which ends at 210.
  if (range.first > 0 && Bottom(range.first - 1) > top) --range.first;
  range.end = std::max(range.end, range.first);
  return range;
}

void RowExtents::ForgetTopsAfter(int index) { tops.resize(std::min(tops.size(), static_cast<size_t>(index) + 1)); }

}  // namespace zembrel
