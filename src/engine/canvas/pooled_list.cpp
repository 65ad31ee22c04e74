/*
 * Resizes a recycling list at its end and refills it from a chosen row, using the row and offset
 * calls of the base class.
 */
#include "engine/canvas/pooled_list.h"

namespace zembrel {

ZEMBREL_COMPONENT(PooledList);

void PooledList::SetTotalCount(int count) {
  if (count < ItemCount()) return RemoveItems(count, ItemCount() - count);
  InsertItems(ItemCount(), count - ItemCount());
}

void PooledList::RefillCells(int firstItem, float contentOffset) {
  ResetItems(ItemCount());
  if (firstItem > 0 && firstItem < ItemCount()) {
    ScrollTo(firstItem);
    // ScrollTo stops at the ends, so `contentOffset` counts from where the list really landed.
    contentOffset += Offset().y;
  }
  SetOffset({0, contentOffset});
}

std::shared_ptr<RowHolder> PooledList::CreateViewsHolder(int itemIndex) {
  auto holder = std::make_shared<RowHolder>();
  holder->root = source->GetRowObject(itemIndex);
  return holder;
}

}  // namespace zembrel
