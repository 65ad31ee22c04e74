/*
 * Keeps a scroll list's rows as the content's children and recycles them through a pool: a removed
 * row leaves the content, so `Count` drops at once.
 */
#include "social/ui/core/list_view.h"

namespace zembrel::social {

void BaseScrollRectListView::Describe(Fields<BaseScrollRectListView>& f) {
  f.Add(FIELD(itemTemplate)).Add(FIELD(emptyState));
}

void BaseScrollRectListView::Refresh() {
  for (int position = 0; position < Count(); ++position) {
    if (const auto row = Content()->Child(position)->Get<BaseListItem>()) row->RefreshAt(position);
  }
}

void BaseScrollRectListView::Clear() {
  while (Count() > 0) Remove(Count() - 1);
  // Needed for a list that was already empty, where the loop removes nothing.
  ShowEmptyState();
}

void BaseScrollRectListView::Remove(int index) {
  Rows().Return(Content()->Child(index)->Get<BaseListItem>());
  ShowEmptyState();
}

Ref<BaseListItem> BaseScrollRectListView::RentRow() {
  const Ref<BaseListItem> row = Rows().Rent(Content());
  ShowEmptyState();
  return row;
}

// Built on first use, with the template that is set at that moment.
Pool<BaseListItem>& BaseScrollRectListView::Rows() { return pool ? *pool : pool.emplace(itemTemplate); }

void BaseScrollRectListView::ShowEmptyState() const {
  if (emptyState) emptyState->SetActive(Count() == 0);
}

}  // namespace zembrel::social
