/*
 * Turns what the children ask for into positions and sizes, one axis at a time. A line of children
 * is arranged by gathering those that take part, asking each for a `LayoutSize` through `Request`,
 * and letting the functions of layout_math.h make spans of them; a grid computes its spans from
 * equal cells instead. Both write the spans through `LayoutGroup::Place`, which remembers the last
 * span of each child so that an unchanged one is left alone. Measuring follows the same sums
 * without moving anything, and the setters store their value and invalidate.
 */
#include "engine/canvas/layout_group.h"

#include "engine/async/tween.h"

namespace zembrel {
namespace {

bool TakesPart(const Object& child) {
  const LayoutElement* element = EnabledOn<LayoutElement>(child);
  return child.IsActive() && !(element && element->IsIgnored());
}

// A wish of -1 means that none was made. A child 80 wide with no wishes and no fitter asks for
// {80, 80, 0}; in a group that stretches this axis it asks for {0, 0, 1}, an equal part of the
// room.
LayoutSize Request(const Object& child, Axis axis, bool stretched) {
  const LayoutElement* element = EnabledOn<LayoutElement>(child);
  const LayoutSize wishes = element ? element->Wishes(axis) : LayoutSize{-1, -1, -1};
  const SizeToContent* fitter = EnabledOn<SizeToContent>(child);

  // A size that the layout itself decides must not come back as a request, or it could never shrink.
  const bool decided = stretched || wishes.min >= 0 || wishes.preferred >= 0 || wishes.flexible > 0;
  const float own = decided ? 0 : child.Size()[axis];
  LayoutSize request = fitter && fitter->Fits(axis) ? fitter->Measure(axis) : LayoutSize{own, own, 0};

  // A preferred size also lowers a larger minimum: a fitter's {50, 120, 0} with a wish of 40
  // becomes {40, 40, 0}.
  if (wishes.preferred >= 0) request = {std::min(request.min, wishes.preferred), wishes.preferred, 0};
  // The minimum is applied last, so it wins over a smaller preferred size: wishes of 60 and 40
  // give {60, 60, 0}.
  if (wishes.min >= 0) request = {wishes.min, std::max(request.preferred, wishes.min), 0};
  // An explicit wish of 0 keeps a child from growing even where the group stretches.
  request.flexible = wishes.flexible >= 0 ? wishes.flexible : static_cast<float>(stretched);
  // Too wide a row squeezes its children, but too tall a column overflows: squeezed lines of text would overlap.
  if (axis == kVertical && wishes.min < 0) request.min = request.preferred;
  return request;
}

}  // namespace

ZEMBREL_COMPONENT(RowLayout);
ZEMBREL_COMPONENT(ColumnLayout);
ZEMBREL_COMPONENT(GridLayout);

void LayoutGroup::Describe(Fields<LayoutGroup>& f) { f.Add(FIELD(padding)).Add(FIELD(align)); }

LayoutGroup* LayoutGroup::Managing(const Object& child) {
  LayoutGroup* group = child.ParentPtr() ? EnabledOn<LayoutGroup>(*child.ParentPtr()) : nullptr;
  return group && TakesPart(child) ? group : nullptr;
}

void LayoutGroup::SetPadding(Vec4 value) {
  padding = value;
  Invalidate();
}

void LayoutGroup::SetAlign(LayoutAlign value) {
  align = value;
  Invalidate();
}

std::vector<Object*> LayoutGroup::Items() const {
  std::vector<Object*> items;
  // Keeps the order of the children, which is the order of placement. The pointers are borrowed
  // and own nothing.
  for (const auto& child : GetObject().ChildSpan()) {
    if (TakesPart(*child)) items.push_back(child.get());
  }
  return items;
}

// Reads the enum as a grid of three columns and three rows, so its order matters: `Right` is 5,
// which gives 5 % 3 / 2 = 1 across and 5 / 3 / 2 = 0.5 down, with the first division in whole
// numbers.
float LayoutGroup::AlignShare(Axis axis) const {
  const int index = static_cast<int>(align);
  return static_cast<float>(axis == kHorizontal ? index % 3 : index / 3) / 2;
}

void LayoutGroup::Place(Object& child, Axis axis, LayoutSpan span) {
  span.start += padding[axis];
  // The new span is stored even when nothing else is done. A span equal to the last one returns
  // early, which is what leaves a child moved by code where it is; a size changed from outside
  // still gets through, and then the position is written again too.
  if (std::exchange(places[&child][axis], span) == span && child.Size()[axis] == span.size) return;

  const TweenChannels tweened = TweenedChannels(child);
  Placement next = child.GetPlacement();
  // A size under a tween is written back as it stands, so the tween goes on undisturbed.
  next.sizeDelta[axis] = tweened & channel::kSize ? child.Size()[axis] : span.size;
  // The shift by `axis` relies on the y channel being the bit after the x channel.
  if (!(tweened & channel::kX << axis)) {
    const bool horizontal = axis == kHorizontal;
    next.anchorMin[axis] = horizontal ? 0 : 1;
    // Canvas y points up while spans count downwards, hence the minus signs. With start 10, size
    // 40 and a pivot of 0.5, x becomes 30 and y becomes -30.
    next.anchoredPosition[axis] =
        horizontal ? span.start + span.size * next.pivot.x : -span.start - span.size * (1 - next.pivot.y);
  }
  // With both anchors equal on this axis, `sizeDelta` is the size itself.
  next.anchorMax[axis] = next.anchorMin[axis];
  child.SetPlacement(next);
}

void LayoutGroup::OnChildrenChanged() {
  // The entries are keyed by address, so one left from a destroyed child could be taken for a new
  // child at the same address.
  ForgetPlaces();
  Invalidate();
}

void LinearLayout::Describe(Fields<LinearLayout>& f) {
  f.Base<LayoutGroup>().Add(FIELD(spacing)).Add(FIELD(stretch)).Add(FIELD(reverse));
}

void LinearLayout::SetSpacing(float value) {
  spacing = value;
  Invalidate();
}

// Order does not affect a sum or a maximum, so `reverse` is not applied here. Children of 80 and
// 100 with spacing 10 and padding 5 on each side make a row of 200; with no children only the
// padding is left.
LayoutSize LinearLayout::Measure(Axis axis) const {
  const std::vector<LayoutSize> requests = Requests(Items(), axis);
  const LayoutSize total = axis == run ? MeasureAlong(requests, spacing) : MeasureAcross(requests);
  return {total.min + PaddingLength(axis), total.preferred + PaddingLength(axis), 0};
}

void LinearLayout::Arrange(Axis axis) {
  std::vector<Object*> items = Items();
  // Must come before the requests are made, since requests and spans are matched to the items by
  // index.
  if (reverse) std::ranges::reverse(items);
  const std::vector<LayoutSize> requests = Requests(items, axis);
  if (axis == run) {
    const std::vector<LayoutSpan> spans = PlaceAlong(requests, Room(axis), spacing, AlignShare(axis));
    for (size_t i = 0; i < items.size(); ++i) Place(*items[i], axis, spans[i]);
    return;
  }
  // Across the run each child is placed on its own, with no regard to its neighbours.
  for (size_t i = 0; i < items.size(); ++i) {
    if (IsLeftToAnchors(*items[i], axis)) continue;
    Place(*items[i], axis, PlaceAcross(requests[i], Room(axis), AlignShare(axis)));
  }
}

// Along the run this is always false, so `Place` pins those anchors together there.
bool LinearLayout::IsLeftToAnchors(const Object& child, Axis axis) const {
  return axis != run && !Includes(stretch, axis) && child.AnchorMin()[axis] != child.AnchorMax()[axis];
}

std::vector<LayoutSize> LinearLayout::Requests(const std::vector<Object*>& items, Axis axis) const {
  std::vector<LayoutSize> requests;
  requests.reserve(items.size());
  for (const Object* item : items) {
    // A child left to its anchors takes its size from this group, so it counts as stretched: its
    // present size would otherwise hold the group open.
    requests.push_back(Request(*item, axis, Includes(stretch, axis) || IsLeftToAnchors(*item, axis)));
  }
  return requests;
}

void GridLayout::Describe(Fields<GridLayout>& f) {
  f.Base<LayoutGroup>().Add(FIELD(cellSize)).Add(FIELD(spacing)).Add(FIELD(columns)).Add(FIELD(fromRight));
}

void GridLayout::SetCellSize(Vec2 value) {
  cellSize = value;
  Invalidate();
}

void GridLayout::SetSpacing(Vec2 value) {
  spacing = value;
  Invalidate();
}

// With no fixed number of columns the answer follows the present width, so a height measured
// before the width is set counts the rows of the old width.
int GridLayout::Columns() const {
  return columns > 0 ? columns : CellsThatFit(Room(kHorizontal), cellSize.x, spacing.x);
}

void GridLayout::SetColumns(int value) {
  columns = value;
  Invalidate();
}

void GridLayout::SetFromRight(bool value) {
  fromRight = value;
  Invalidate();
}

LayoutSize GridLayout::Measure(Axis axis) const {
  const float length = Length(axis, static_cast<int>(Items().size())) + PaddingLength(axis);
  return {length, length, 0};
}

void GridLayout::Arrange(Axis axis) {
  const std::vector<Object*> items = Items();
  const int count = static_cast<int>(items.size());
  const int perRow = Columns();
  // Negative when the grid is larger than its room: 300 of room for 320 of cells, centred, starts
  // at -10 and overhangs both sides equally.
  const float start = (Room(axis) - Length(axis, count)) * AlignShare(axis);
  // From the right, a short last row ends at the right, as the first row does.
  const int lastColumn = std::min(count, perRow) - 1;
  for (int i = 0; i < count; ++i) {
    // Counts back from the last column in use, not from `perRow`: two items in a grid of three
    // columns go to columns 1 and 0, so the block has no empty column at its left.
    const int column = fromRight ? lastColumn - i % perRow : i % perRow;
    const int cell = axis == kHorizontal ? column : i / perRow;
    Place(*items[i], axis, {start + static_cast<float>(cell) * (cellSize[axis] + spacing[axis]), cellSize[axis]});
  }
}

float GridLayout::Length(Axis axis, int count) const {
  const int perRow = Columns();
  // Rows are rounded up: 7 items in 3 columns need (7 + 2) / 3 = 3 rows.
  const int cells = axis == kHorizontal ? std::min(count, perRow) : (count + perRow - 1) / perRow;
  return CellsLength(cells, cellSize[axis], spacing[axis]);
}

void FitRowToRoom(Object& row, float room) {
  // The row must have a `RowLayout`. If its children ask for 400 and `room` is 300, it becomes 400
  // wide at scale 0.75.
  const float width = std::max(room, row.Get<RowLayout>()->Measure(kHorizontal).preferred);
  row.SetSize({width, row.Size().y});
  row.SetLocalScale(room / width);
}

}  // namespace zembrel
