#pragma once

#include "engine/async/wait.h"
#include "social/ui/core/list_view.h"
#include "social/ui/leaderboards/data/ranking.h"
#include "social/ui/leaderboards/lists/pinned_row.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {

// A list that marks one row as the player's own, and pins a copy of it to its bottom edge while it is below the view.
// The copy starts at scale 0, for the board's animation to bring up.
//
// Fields, with those of BaseScrollRectListView: highlightItemOffset (-12), scrollRectOffset (40; see PinnedRow),
// pinWithoutAnimation (false; true makes the copy at full size).
template <class T>
class LeaderboardListView : public ScrollRectListView<T> {
 public:
  static void Describe(Fields<LeaderboardListView>& f) {
    f.template Base<BaseScrollRectListView>()
        .Add(FIELD(highlightItemOffset))
        .Add(FIELD(scrollRectOffset))
        .Add(FIELD(pinWithoutAnimation));
  }

  // The position of the own row; -1 for none. It takes effect at the next fill, and outlasts `Clear`.
  int HighlightIndex() const { return highlightIndex; }
  void SetHighlightIndex(int index) { highlightIndex = index; }
  // Empty until a frame after the first own row.
  Ref<Object> HighlightItemClone() const { return pinned.Copy() ? Ref<Object>(pinned.Copy()->GetObject()) : nullptr; }

  Ref<ListItem<T>> Append(const T& value) override {
    const Ref<ListItem<T>> row = ScrollRectListView<T>::Append(value);
    if (this->Count() == highlightIndex + 1) Highlight(row, highlightIndex);
    return row;
  }

  void Clear() override {
    pendingWork.Cancel();
    scrollWatch.Dispose();
    pinned.Release();
    if (const auto row = std::exchange(highlightItem, nullptr)) {
      row->GetObject().SetName(plainRowName);
      SetRowHighlight(row, false);
    }
    ScrollRectListView<T>::Clear();
  }

  // Fills the list now if its own object is switched on, or else a frame after it has been. A later fill takes the
  // place of one that waits.
  Task<> RefreshWhenActive(std::vector<T> values) {
    if (!this->GetObject().IsActive()) {
      const CancellationToken token = CancellationSource::Linked(pendingWork.Restart(), this->DestroyToken()).Token();
      co_await WaitUntil([this] { return this->IsRunning(); }, token);
    }
    this->Refresh(values);
  }

  // For an entry that has turned out not to exist any more. Whoever fills the list must forget it too.
  void RemoveEntry(const std::string& id) {
    std::vector<T> entries;
    for (int row = 0; row < this->Count(); ++row) entries.push_back(this->GetItem(row)->Data());
    const std::string ownId = highlightItem ? highlightItem->Data().Id() : "";
    EraseId(entries, id);
    highlightIndex = IndexOfId(entries, ownId);
    this->Refresh(entries);
    onEntryRemoved.Emit(id);
  }

  Subject<std::string> onEntryRemoved;

 protected:
  // Asked whenever the list has scrolled.
  virtual bool MayPinRow() const { return true; }
  void UpdatePinnedRow() const { pinned.Update(MayPinRow()); }

 private:
  static void SetRowHighlight(const Ref<BaseListItem>& row, bool value) {
    if (const auto look = row.As<Highlightable>()) look->SetHighlight(value);
  }

  void Highlight(const Ref<ListItem<T>>& row, int position) {
    highlightItem = row;
    highlightPosition = position;
    plainRowName = row->GetObject().Name();
    row->GetObject().SetName("HighlightItem");
    SetRowHighlight(row, true);
    PinNextFrame(pendingWork.Restart()).Forget();
  }

  Task<> PinNextFrame(CancellationToken token) {
    co_await NextFrame(token);
    if (!highlightItem) co_return;
    pinned.Follow(this->ScrollRect(), highlightItem,
                  {highlightItemOffset, scrollRectOffset, pinWithoutAnimation ? 1.0f : 0.0f});
    // By its place in the list: the index that a row keeps may count from an offset, which a refresh adds again.
    pinned.Copy().template As<ListItem<T>>()->Refresh(highlightPosition, highlightItem->Data());
    SetRowHighlight(pinned.Copy(), true);
    scrollWatch = this->ScrollRect()->onScroll.Subscribe([this] { UpdatePinnedRow(); });
    UpdatePinnedRow();
  }

  float highlightItemOffset = -12;
  float scrollRectOffset = 40;
  bool pinWithoutAnimation = false;

  int highlightIndex = -1;
  Ref<ListItem<T>> highlightItem;
  int highlightPosition = -1;
  std::string plainRowName;
  PinnedRow pinned;
  Subscription scrollWatch;
  CancellationSource pendingWork;
};

}  // namespace zembrel::social
