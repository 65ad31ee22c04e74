#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/recycling_list.h"
#include "social/ui/leaderboards/data/data_cache.h"
#include "social/ui/leaderboards/data/ranking.h"
#include "social/ui/leaderboards/rows/leaderboard_list_item.h"

namespace zembrel::social {

// What the fly-in and the jump buttons need of a recycled board.
class IOpLeaderboard {
 public:
  virtual ~IOpLeaderboard() = default;

  // Where the player's own entry stands.
  virtual std::optional<int> HighlightIndex() const = 0;
  // The pinned copy of the own row; empty until there has been an own row.
  virtual Ref<Object> HighlightHolder() const = 0;
  // Of the rows in view.
  virtual std::optional<int> FirstItemIndex() const = 0;
  virtual std::optional<int> LastItemIndex() const = 0;
  virtual int TotalItems() const = 0;
  // False hides the pinned row. True shows it if more than half of the own row is below the view.
  virtual void HighlightItemEnable(bool enable) = 0;
  virtual void SmoothBringToItem(int index) = 0;
  virtual bool IsScrollingStopped() const = 0;
};

// The part of `RecycledOpLeaderboardView` that does not depend on what its rows hold: the pinned row and the rank-up.
// The fields are those of RecyclingList.
class BaseRecycledLeaderboardView : public RecyclingList, public IOpLeaderboard {
 public:
  std::optional<int> HighlightIndex() const override { return highlightIndex; }
  // Takes effect with the next `RefreshLeaderboard`.
  void SetHighlightIndex(std::optional<int> index);
  void SetHighlightHolderForceDisable(bool value) { highlightHolderForceDisable = value; }
  Ref<Object> HighlightHolder() const override { return highlightHolder; }
  std::optional<int> FirstItemIndex() const override;
  std::optional<int> LastItemIndex() const override;
  void HighlightItemEnable(bool enable) override;
  void SmoothBringToItem(int index) override;
  bool IsScrollingStopped() const override { return IsAtRest(); }

 protected:
  virtual void ShowEntry(Object& row, int index) = 0;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  void ShowEntries();
  // `moveEntry` puts the own entry in its new place in the subclass's list.
  Task<> RankUp(int startIndex, int endIndex, std::function<void()> moveEntry, CancellationToken token);
  void StopRankUp() { rankUp.Cancel(); }

 private:
  void UpdateViewsHolder(RowHolder& holder) override;
  void BindRow(Object& row, int index);
  bool IsOwnRowBelowView() const;
  void RefreshFloatHighlightHolder();

  std::optional<int> highlightIndex;
  Ref<Object> highlightHolder;
  bool highlightHolderForceDisable = false;
  // The entry that has no row while a rank-up carries it.
  std::optional<int> liftedIndex;
  CancellationSource rankUp;
};

// A board of any length that has objects only for the rows in view. Its row template is a `LeaderboardListItem<T>`.
template <class T>
class RecycledOpLeaderboardView : public BaseRecycledLeaderboardView {
 public:
  const std::vector<T>& Data() const { return data; }
  int TotalItems() const override { return static_cast<int>(data.size()); }

  // Set the highlight index first. The scroll position stays.
  void RefreshLeaderboard(std::vector<T> entries) {
    StopRankUp();
    data = std::move(entries);
    ShowEntries();
  }

  // For an entry that has turned out not to exist any more.
  void RemoveEntry(const std::string& id) {
    StopRankUp();
    const int index = IndexOfId(data, id);
    if (index < 0) return;
    const std::optional<int> own = HighlightIndex();
    if (own >= index) SetHighlightIndex(own == index ? std::nullopt : std::optional(*own - 1));
    data.erase(data.begin() + index);
    ShowEntries();
    onEntryRemoved.Emit(id);
  }

  // Carries the own row up the list, where it then shows `entry`. Does nothing unless there is an own row and
  // `endIndex` is higher on the board. Cancelling, hiding or refreshing the board ends it with the list in order.
  Task<> AnimateRankUp(int startIndex, int endIndex, T entry, CancellationToken token = {}) {
    const auto moveEntry = [=, this] {
      data.erase(data.begin() + startIndex);
      data.insert(data.begin() + endIndex, entry);
    };
    return RankUp(startIndex, endIndex, moveEntry, std::move(token));
  }

  Subject<std::string> onEntryRemoved;

 private:
  void ShowEntry(Object& row, int index) override { row.Get<ListItem<T>>()->Refresh(index, data.at(index)); }

  std::vector<T> data;
};

class RecycledOpUserLeaderboardView : public RecycledOpLeaderboardView<UserDataCache> {};
class RecycledOpClanLeaderboardView : public RecycledOpLeaderboardView<ClanDataCache> {};

}  // namespace zembrel::social
