#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/recycling_list.h"
#include "engine/canvas/scroll_view.h"
#include "social/ui/core/list_item.h"

namespace zembrel::social {

// The part of `ScrollRectListView` that does not depend on what its rows hold.
//
// Fields: itemTemplate ("template:Name", or a row outside the content); emptyState (an object that is shown whenever a
// change leaves no rows).
class BaseScrollRectListView : public Component {
 public:
  static void Describe(Fields<BaseScrollRectListView>& f);

  Ref<ScrollView> ScrollRect() const { return Get<ScrollView>(); }
  Ref<Object> Content() const { return ScrollRect()->Content(); }
  int Count() const { return Content()->ChildCount(); }
  // 1 is the top.
  void SetNormalizedPosition(float value) { ScrollRect()->SetVerticalNormalizedPosition(value); }

  // Draws every row again from its stored value, numbered by position.
  virtual void Refresh();
  virtual void Clear();
  // The rows behind it keep their index until they are refreshed.
  void Remove(int index);
  // What every row is a copy of.
  Ref<BaseListItem> ItemTemplate() const { return itemTemplate; }

 protected:
  Ref<BaseListItem> RentRow();

 private:
  Pool<BaseListItem>& Rows();
  void ShowEmptyState() const;

  Ref<BaseListItem> itemTemplate;
  Ref<Object> emptyState;
  std::optional<Pool<BaseListItem>> pool;
};

// A list on the object of a `ScrollView`. Its rows are exactly the content's children, and each holds its own value.
// It can be filled while it is inactive.
template <class T>
class ScrollRectListView : public BaseScrollRectListView {
 public:
  using BaseScrollRectListView::Refresh;

  void Refresh(const std::vector<T>& values) {
    Clear();
    AppendAll(values);
  }
  void AppendAll(const std::vector<T>& values) {
    for (const T& value : values) Append(value);
  }
  virtual Ref<ListItem<T>> Append(const T& value) {
    const Ref<ListItem<T>> row = RentRow().template As<ListItem<T>>();
    row->RefreshWith(value);
    return row;
  }
  // Removes the rows whose value passes the test, and numbers the others again.
  template <class F>
  void RemoveIf(F test) {
    for (int row = Count() - 1; row >= 0; --row) {
      if (test(GetItem(row)->Data())) Remove(row);
    }
    Refresh();
  }
  // Empty if that child is no row.
  Ref<ListItem<T>> GetItem(int index) const { return Content()->Child(index)->template Get<ListItem<T>>(); }
};

// The form for long lists: only the rows in view have objects. It shares its values with the caller.
template <class T>
class ListView : public RecyclingList {
 public:
  using Values = std::shared_ptr<std::vector<T>>;

  void SetNormalizedPosition(float value) { SetVerticalNormalizedPosition(value); }

  // Shows the list from its start.
  void Refresh(Values list) {
    dataList = std::move(list);
    ResetItems(static_cast<int>(dataList->size()));
    SetOffset(Vec2(0));
  }
  void Refresh() { RefreshRows(); }
  void Clear() { Refresh(std::make_shared<std::vector<T>>()); }
  void Append(T itemData, bool withRefresh) {
    dataList->push_back(std::move(itemData));
    InsertItems(ItemCount(), 1);
    if (withRefresh) RefreshRows();
  }
  void Remove(int index, bool withRefresh) {
    if (index < 0 || index >= ItemCount()) throw InvalidArgument("The list has no such item to remove");
    dataList->erase(dataList->begin() + index);
    RemoveItems(index, 1);
    if (withRefresh) RefreshRows();
  }

 private:
  void UpdateViewsHolder(RowHolder& holder) override {
    holder.root->Get<ListItem<T>>()->Refresh(holder.itemIndex, dataList->at(holder.itemIndex));
  }

  Values dataList = std::make_shared<std::vector<T>>();
};

}  // namespace zembrel::social
