#pragma once

#include <deque>

#include "engine/scene/scene.h"

namespace zembrel::social {

// A row of a list, whatever it shows.
class BaseListItem : public Component {
 public:
  // As of its last refresh.
  int Index() const { return index; }
  // After each refresh has stored its index and value, and before a subclass has drawn them.
  Observable<> OnRefresh() const { return onRefresh; }

  virtual Ref<BaseListItem> Clone() { return Instantiate(Ref(this)); }
  // Draws the stored value again, at that position.
  virtual void RefreshAt(int newIndex) {}

 protected:
  void TriggerOnRefreshEv() const { onRefresh.Emit(); }

  int index = 0;

 private:
  Subject<> onRefresh;
};

// A row that holds a T. A subclass overrides `Refresh(index, data)`, calls the base form first, then draws.
//
// Rows are reused, so what a row reads or watches for one value must not paint the next: pass `RefreshToken()` to its
// waits (`WithCancellation`) and put its subscriptions in `untilRefresh`.
template <class T>
class ListItem : public BaseListItem {
 public:
  const T& Data() const { return data; }

  virtual void Refresh(int newIndex, const T& newData) {
    untilRefresh.Clear();
    refreshed.Restart();
    data = newData;
    index = newIndex;
    TriggerOnRefreshEv();
  }
  // At its sibling index.
  void RefreshWith(const T& newData) { Refresh(GetObject().SiblingIndex(), newData); }
  void RefreshAt(int newIndex) override { Refresh(newIndex, T(data)); }

  // A sibling with this row's index and value.
  Ref<BaseListItem> Clone() override {
    const Ref<ListItem> copy = Instantiate(Ref(this), GetObject().Parent());
    copy->Refresh(index, data);
    return copy;
  }

 protected:
  // Cancelled by the next refresh, and when the row is destroyed.
  CancellationToken RefreshToken() const {
    return CancellationSource::Linked(refreshed.Token(), DestroyToken()).Token();
  }
  void OnDestroy() override { untilRefresh.Clear(); }

  Subscriptions untilRefresh;

 private:
  T data{};
  CancellationSource refreshed;
};

// Spare rows, first in, first out. It never destroys one.
template <class Row>
class Pool {
 public:
  Pool() = default;
  explicit Pool(Ref<Row> rowTemplate) : rowTemplate(std::move(rowTemplate)) {}

  // An active row, as the last child of `parent`.
  Ref<Row> Rent(Ref<Object> parent) {
    std::erase_if(spare, [](const Ref<Row>& row) { return !row; });
    if (spare.empty()) spare.push_back(Instantiate(rowTemplate, parent));
    const Ref<Row> row = spare.front();
    spare.pop_front();
    row->GetObject().SetParent(parent);
    row->GetObject().SetActive(true);
    return row;
  }

  // Hides the row and moves it one level up, out of its list's content.
  void Return(Ref<Row> row) {
    Object& object = row->GetObject();
    object.SetParent(object.Parent()->Parent());
    object.SetActive(false);
    spare.push_back(std::move(row));
  }

 private:
  Ref<Row> rowTemplate;
  std::deque<Ref<Row>> spare;
};

}  // namespace zembrel::social
