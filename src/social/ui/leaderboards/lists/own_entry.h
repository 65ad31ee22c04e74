#pragma once

#include "social/ui/leaderboards/data/own_value.h"
#include "social/ui/leaderboards/lists/leaderboard_list_view.h"

namespace zembrel::social {

// Sorts the entries, and shows them as soon as the list is active.
template <class T>
void RefreshListViewWhenActive(LeaderboardListView<T>& list, std::vector<T>& entries, const std::string& ownId) {
  SortByRank(entries);
  list.SetHighlightIndex(IndexOfId(entries, ownId));
  list.RefreshWhenActive(entries).Forget();
}

}  // namespace zembrel::social
