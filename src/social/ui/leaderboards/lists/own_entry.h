#pragma once

#include "engine/async/observable_ops.h"
#include "social/backend/readers.h"
#include "social/ui/leaderboards/data/ranking.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

// How the plain boards and the podiums follow the player's own entry. Entries are highest first.
namespace zembrel::social {

// Every value of the node after its present one.
inline Observable<int> OnLaterValues(DbRef node) { return Skip(OnIntValueChangedAsObservable(std::move(node)), 1); }

template <class T>
bool ReachesBoard(const std::vector<T>& entries, int value) {
  return !entries.empty() && value >= entries.back().OrderBy();
}

// Leaves the entry in its place. False, and no change, for a value below the lowest entry's or an id that is not there.
template <class T>
bool SetOwnValue(std::vector<T>& entries, const std::string& ownId, int value) {
  const int index = IndexOfId(entries, ownId);
  if (index < 0 || !ReachesBoard(entries, value)) return false;
  entries[index].SetOrderBy(value);
  return true;
}

// Sorts the entries, and shows them as soon as the list is active.
template <class T>
void RefreshListViewWhenActive(LeaderboardListView<T>& list, std::vector<T>& entries, const std::string& ownId) {
  SortByRank(entries);
  list.SetHighlightIndex(IndexOfId(entries, ownId));
  list.RefreshWhenActive(entries).Forget();
}

}  // namespace zembrel::social
