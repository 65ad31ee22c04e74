#pragma once

#include "engine/canvas/recycling_list.h"

namespace zembrel {

// Lends row objects to a `PooledList` and fills them.
class IRowSource {
 public:
  virtual ~IRowSource() = default;
  virtual Ref<Object> GetRowObject(int index) = 0;
  virtual void ReturnObject(Ref<Object> row) = 0;
  virtual void ProvideData(Ref<Object> row, int index) = 0;
};

// A recycling list that needs no subclass: another component is the source of its rows. The fields are those of
// `RecyclingList`; the row template only gives the height of a new row.
class PooledList : public RecyclingList {
 public:
  void SetSource(Ref<IRowSource> value) { source = std::move(value); }

  // Adds or removes rows at the end. The others are not filled again.
  void SetTotalCount(int count);
  // Fills all rows again, with `firstItem` at the top and then scrolled on by `contentOffset`.
  void RefillCells(int firstItem = 0, float contentOffset = 0);

 private:
  std::shared_ptr<RowHolder> CreateViewsHolder(int itemIndex) override;
  void UpdateViewsHolder(RowHolder& holder) override { source->ProvideData(holder.root, holder.itemIndex); }
  void PutAway(std::shared_ptr<RowHolder> holder) override { source->ReturnObject(holder->root); }

  Ref<IRowSource> source;
};

}  // namespace zembrel
