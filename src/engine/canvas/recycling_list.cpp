/*
 * Gives objects to the rows that reach into the viewport and reuses them as the offset moves.
 * Changes to the items first edit `extents` and the indices in `visible`, then AfterChange limits
 * the offset and calls Refill. Scrolling arrives at Refill too, through WriteOffset. Refill
 * repeats FillView until heights and list settle, then places the visible rows. `visible` stays
 * sorted by item index, and rows that are switched off wait in `idle`.
 */
#include "engine/canvas/recycling_list.h"

#include "engine/core/finally.h"

namespace zembrel {
namespace {

constexpr Vec2 kTopCenter{0.5f, 1};
constexpr int kMostMeasuringRounds = 16;

}  // namespace

void RecyclingList::Describe(Fields<RecyclingList>& f) {
  f.Base<Scroller>().Add(FIELD(rowTemplate)).Add(FIELD(spacing)).Add(FIELD(padding)).Add(FIELD(measureRows));
}

void RecyclingList::ResetItems(int count) {
  // A negative count throws here; otherwise this checks an empty stretch at row 0.
  RequireRows(0, std::min(count, 0));
  extents.Remove(0, ItemCount());
  extents.Insert(0, count, rowTemplate->Size().y);
  stale = true;
  AfterChange();
}

void RecyclingList::InsertItems(int index, int count) {
  RequireRows(index, std::min(count, 0));
  // Must be decided before the insertion. With rows 100 high, no spacing or padding and an offset
  // of 250, two rows inserted at index 1 (top 100) move the offset to 450, so the view shows the
  // same rows.
  const bool above = RowTop(index) < offset;
  extents.Insert(index, count, rowTemplate->Size().y);
  if (above) offset += RowTop(index + count) - RowTop(index);
  for (const auto& row : visible) {
    if (row->itemIndex >= index) row->itemIndex += count;
  }
  AfterChange();
}

void RecyclingList::RemoveItems(int index, int count) {
  RequireRows(index, count);
  // Subtracts just the removed length that lies above the offset. If the removed rows span 100 to
  // 300, an offset of 50 stays, 250 becomes 100 and 400 becomes 200.
  offset -= std::clamp(offset, RowTop(index), RowTop(index + count)) - RowTop(index);
  extents.Remove(index, count);
  Rows removed;
  for (const auto& row : std::exchange(visible, {})) {
    const bool stays = row->itemIndex < index || row->itemIndex >= index + count;
    if (stays && row->itemIndex >= index) row->itemIndex -= count;
    (stays ? visible : removed).push_back(row);
  }
  // Removed holders keep their old index for the hook, and are in `idle` before the refill looks
  // for spare rows.
  Dismiss(removed);
  AfterChange();
}

void RecyclingList::SetRowHeight(int index, float height) {
  RequireRows(index, 1);
  extents.SetHeight(index, std::max(height, 0.0f));
  AfterChange();
}

void RecyclingList::RefreshRows() {
  // While the list is inactive Refill returns early and the flag stays set, so the rows are bound
  // again once it is enabled.
  stale = true;
  Refill();
}

RowHolder* RecyclingList::VisibleRow(int index) const {
  const auto found = std::ranges::find(visible, index, &RowHolder::itemIndex);
  return found == visible.end() ? nullptr : found->get();
}

void RecyclingList::ScrollTo(int index, float viewShare, float rowShare) {
  RequireRows(index, 1);
  // Arriving measures the rows there, which moves the goal.
  for (int round = 0; round < (measureRows ? 2 : 1); ++round) SetOffset({0, OffsetFor(index, viewShare, rowShare)});
}

void RecyclingList::SmoothScrollTo(int index, float seconds, float viewShare, float rowShare) {
  RequireRows(index, 1);
  // The goal is worked out anew on each glide step, so it follows rows whose heights are measured
  // on the way.
  Glide([=, this] { return Vec2(0, OffsetFor(index, viewShare, rowShare)); }, seconds);
}

void RecyclingList::SmoothBringToView(int index, float seconds, float margin) {
  RequireRows(index, 1);
  if (IsGliding()) return;
  const auto target = [=, this, from = offset] {
    const float atTop = OffsetFor(index, 0, 0) - margin;
    const float atBottom = OffsetFor(index, 1, 1) + margin;
    // With a view of 500, a row of 100 at 800 and a margin of 10, the limits are 410 and 790: from
    // 300 it goes to 410, from 600 it stays. A row too tall for the view swaps the limits, hence
    // min and max.
    return Vec2(0, std::clamp(from, std::min(atTop, atBottom), std::max(atTop, atBottom)));
  };
  Glide(target, seconds);
}

void RecyclingList::OnCreate() {
  extents.SetSpacing(spacing);
  Content()->SetPivot(kTopCenter);
  Content()->FillParent();
  if (rowTemplate && rowTemplate->IsInside(GetObject())) rowTemplate->SetActive(false);
  // A copy of a live list brings along rows that it knows nothing of.
  for (const Ref<Object>& child : Content()->Children()) {
    if (child != rowTemplate) child->Destroy();
  }
}

void RecyclingList::WriteOffset(Vec2 value) {
  offset = value.y;
  Refill();
}

void RecyclingList::BeforeMoving() {
  if (stale || Content()->Size() != filledSize) Refill();
}

void RecyclingList::RequireRows(int index, int count) const {
  if (index >= 0 && count >= 0 && index + count <= ItemCount()) return;
  throw InvalidArgument(
      fmt::format("'{}' has {} rows, so not {} from row {}", GetObject().Path(), ItemCount(), count, index));
}

float RecyclingList::OffsetFor(int index, float viewShare, float rowShare) const {
  // The row may have been removed during a glide.
  if (index >= ItemCount()) return ContentSize().y;
  // With a view of 500, a row of 100 at 800 and both shares 0.5, this gives 800 + 50 - 250 = 600,
  // which centres the row.
  return RowTop(index) + extents.Height(index) * rowShare - GetViewport()->Size().y * viewShare;
}

void RecyclingList::AfterChange() {
  // A negative offset is left for later frames to bring back. During a drag nothing is cut, so the
  // content does not jump under the finger.
  if (!IsDragging()) offset = std::min(offset, std::max(ContentSize().y - GetViewport()->Size().y, 0.0f));
  Refill();
}

void RecyclingList::Refill() {
  if (!IsCreated() || !GetObject().IsActiveInHierarchy()) return;
  // Binding may change the list and so call this again. The inner call just leaves the flag set
  // and returns; FillView then reports false and the outer loop runs another round.
  changedWhileRefilling = std::exchange(refilling, true);
  if (changedWhileRefilling) return;
  const Finally done([this] { refilling = false; });
  filledSize = Content()->Size();
  for (int round = 0; round < kMostMeasuringRounds; ++round) {
    if (FillView()) break;
  }
  // Dismiss puts idle rows first among the siblings, so visible ones are numbered after them.
  // Placing again picks up heights and offsets that changed after a row was bound.
  for (int sibling = static_cast<int>(idle.size()); const auto& row : visible) {
    Place(*row);
    row->root->SetSiblingIndex(sibling++);
  }
}

bool RecyclingList::FillView() {
  const float top = offset - padding[1];
  const RowExtents::Range range = extents.Between(top, top + filledSize.y);
  Rows leaving = TakeRowsOutside(range);
  // TakeRow draws on `leaving` first; whatever it does not use is put away here, even if binding
  // throws.
  const Finally dismiss([&] { Dismiss(leaving); });
  const bool rebind = std::exchange(stale, false);
  // Rows before this index are new ones above rows that were kept. If such a row measures 140
  // instead of 100, the offset grows by 40 as well.
  const int firstKept = visible.empty() || rebind ? range.first : visible.front()->itemIndex;

  bool settled = true;
  // ItemCount() is read on each pass because binding may remove rows.
  for (int index = range.first; index < std::min(range.end, ItemCount()); ++index) {
    RowHolder* holder = VisibleRow(index);
    if (holder && !rebind) continue;
    if (!holder) {
      const auto row = TakeRow(index, leaving);
      visible.insert(std::ranges::upper_bound(visible, index, {}, &RowHolder::itemIndex), row);
      holder = row.get();
    }
    const float growth = Bind(*holder);
    // A row that comes in from above must not push away the rows that the player is looking at.
    if (index < firstKept) offset += growth;
    settled &= growth == 0;
  }
  return !std::exchange(changedWhileRefilling, false) && settled;
}

RecyclingList::Rows RecyclingList::TakeRowsOutside(RowExtents::Range range) {
  Rows outside;
  for (const auto& row : std::exchange(visible, {})) {
    if (row->root) (row->itemIndex >= range.first && row->itemIndex < range.end ? visible : outside).push_back(row);
  }
  return outside;
}

std::shared_ptr<RowHolder> RecyclingList::TakeRow(int index, Rows& leaving) {
  std::shared_ptr<RowHolder> row;
  if (Rows& spare = leaving.empty() ? idle : leaving; !spare.empty()) {
    row = std::move(spare.back());
    spare.pop_back();
    // Idle rows went through this hook when they were dismissed.
    if (&spare == &leaving) OnBeforeRecycleOrDisableViewsHolder(*row, index);
  }
  const bool fresh = !row || !row->root;
  if (fresh) {
    row = CreateViewsHolder(index);
    row->root = rowTemplate->Clone(Content());
  }
  row->itemIndex = index;
  row->root->SetAnchors(kTopCenter, kTopCenter);
  row->root->SetPivot(kTopCenter);
  // Left 30 and right 10 shift the centre by 10. This also resets x on a reused row, since Place
  // leaves it alone.
  row->root->SetAnchoredPosition({(padding[0] - padding[2]) / 2, 0});
  row->root->SetActive(true);
  if (fresh) row->CollectViews();
  return row;
}

void RecyclingList::Dismiss(const Rows& rows) {
  for (const auto& row : rows) {
    if (!row->root) continue;
    OnBeforeRecycleOrDisableViewsHolder(*row, -1);
    row->root->SetActive(false);
    row->root->SetAsFirstSibling();
    idle.push_back(row);
  }
}

float RecyclingList::Bind(RowHolder& holder) {
  // Sets the width before binding, so that the layout is measured at the width the row will have.
  Place(holder);
  UpdateViewsHolder(holder);
  // Binding may have dismissed this holder, or reset the list to fewer items while the holder is
  // still in `visible`; neither has a height to store.
  if (!measureRows || VisibleRow(holder.itemIndex) != &holder || holder.itemIndex >= ItemCount()) return 0;
  ForceLayout(holder.root);
  const float before = extents.Height(holder.itemIndex);
  extents.SetHeight(holder.itemIndex, holder.root->Size().y);
  return holder.root->Size().y - before;
}

// Leaves x alone: rows may be sliding in from the side.
void RecyclingList::Place(const RowHolder& holder) const {
  Object& root = *holder.root;
  root.SetSizeDelta({filledSize.x - padding[0] - padding[2], extents.Height(holder.itemIndex)});
  root.SetAnchoredPosition({root.AnchoredPosition().x, offset - RowTop(holder.itemIndex)});
}

}  // namespace zembrel
