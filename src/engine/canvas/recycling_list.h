#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/row_extents.h"
#include "engine/canvas/scroller.h"

namespace zembrel {

// A row object of a recycling list, and the item that it shows now. Subclasses keep the row's components.
struct RowHolder {
  virtual ~RowHolder() = default;
  // Called once, when `root` has been made.
  virtual void CollectViews() {}

  Ref<Object> root;
  int itemIndex = -1;
};

// A vertical list that has objects only for the rows in view, and reuses them as it scrolls. A subclass binds rows to
// its items, which `ListData` can hold. Rows may differ in height.
//
// The content fills the viewport and stands still; the rows move. Each is anchored at the content's top centre by its
// own top centre, so its anchored y is its distance below the top of the viewport, negated. Rows in view are in sibling
// order. While the list is inactive it makes and binds no rows, and catches up when it is enabled.
//
// Fields, with those of Scroller:
//   rowTemplate  "template:Name", or an object inside the list. Its height is the height of a new row.
//                Any other child that the content starts with is destroyed
//   spacing      between rows
//   padding      "left top right bottom"
//   measureRows  true: each row takes the height that its own layout gives it after binding
class RecyclingList : public Scroller {
 public:
  static void Describe(Fields<RecyclingList>& f);

  int ItemCount() const { return extents.Count(); }
  // All rows get the template's height and are bound again. The scroll position and the velocity stay.
  void ResetItems(int count);
  // The other rows change their index but are not bound again. A change above the view does not move what is in it.
  // Each throws `InvalidArgument` for rows that the list does not have.
  void InsertItems(int index, int count);
  void RemoveItems(int index, int count);
  // The row's top edge stays where it is.
  void SetRowHeight(int index, float height);
  // Binds the rows in view again.
  void RefreshRows();

  // From the top down.
  const std::vector<std::shared_ptr<RowHolder>>& VisibleRows() const { return visible; }
  // Null if that item is not in view.
  RowHolder* VisibleRow(int index) const;

  // Puts the point `rowShare` down the row at the point `viewShare` down the viewport, as nearly as the ends allow.
  void ScrollTo(int index, float viewShare = 0, float rowShare = 0);
  void SmoothScrollTo(int index, float seconds, float viewShare = 0, float rowShare = 0);
  // Scrolls no further than it takes to have the row `margin` inside the viewport. Does nothing while it is gliding.
  void SmoothBringToView(int index, float seconds, float margin = 0);

 protected:
  const Ref<Object>& RowTemplate() const { return rowTemplate; }

  // The holder is then given a copy of the row template as its `root`.
  virtual std::shared_ptr<RowHolder> CreateViewsHolder(int itemIndex) { return std::make_shared<RowHolder>(); }
  // Shows the item at the holder's index. It may change the list.
  virtual void UpdateViewsHolder(RowHolder& holder) = 0;
  // The holder still has its old index. `newItemIndex` is -1 when the row is put away.
  virtual void OnBeforeRecycleOrDisableViewsHolder(RowHolder& holder, int newItemIndex) {}

  void OnCreate() override;
  void OnEnable() override { Refill(); }

 private:
  using Rows = std::vector<std::shared_ptr<RowHolder>>;

  Vec2 ReadOffset() const override { return {0, offset}; }
  void WriteOffset(Vec2 value) override;
  Vec2 ContentSize() const override { return {0, padding[1] + extents.Length() + padding[3]}; }
  void BeforeMoving() override;

  void RequireRows(int index, int count) const;
  float RowTop(int index) const { return padding[1] + extents.Top(index); }
  float OffsetFor(int index, float viewShare, float rowShare) const;
  void AfterChange();

  void Refill();
  // False when binding has changed a height or the list itself, so that other rows may be in view.
  bool FillView();
  Rows TakeRowsOutside(RowExtents::Range range);
  std::shared_ptr<RowHolder> TakeRow(int index, Rows& leaving);
  // Switches the rows off and keeps them for later.
  void Dismiss(const Rows& rows);
  // Answers by how much the row's height has changed.
  float Bind(RowHolder& holder);
  void Place(const RowHolder& holder) const;

  Ref<Object> rowTemplate;
  float spacing = 0;
  Vec4 padding{0};
  bool measureRows = false;

  RowExtents extents;
  float offset = 0;
  Vec2 filledSize{0};
  Rows visible;
  Rows idle;
  bool stale = false;
  bool refilling = false;
  bool changedWhileRefilling = false;
};

// The items of a recycling list, which hears of each change.
template <class T>
class ListData {
 public:
  explicit ListData(Ref<RecyclingList> view) : view(std::move(view)) {}

  int Count() const { return static_cast<int>(items.size()); }
  const T& operator[](int index) const { return items.at(static_cast<size_t>(index)); }
  // Call `NotifyListChanged` after changing it.
  std::vector<T>& List() { return items; }
  const std::vector<T>& List() const { return items; }
  void NotifyListChanged() { view->ResetItems(Count()); }

  void ResetItems(std::vector<T> replacement) {
    items = std::move(replacement);
    NotifyListChanged();
  }
  void InsertItems(int index, const std::vector<T>& added) {
    if (index < 0 || index > Count()) throw InvalidArgument("Items cannot be inserted outside the list");
    items.insert(items.begin() + index, added.begin(), added.end());
    view->InsertItems(index, static_cast<int>(added.size()));
  }
  void AppendItems(const std::vector<T>& added) { InsertItems(Count(), added); }
  void RemoveItems(int index, int count) {
    if (index < 0 || count < 0 || index + count > Count()) throw InvalidArgument("The list has no such items");
    items.erase(items.begin() + index, items.begin() + index + count);
    view->RemoveItems(index, count);
  }

 private:
  Ref<RecyclingList> view;
  std::vector<T> items;
};

}  // namespace zembrel
