/*
 * Draws the entries held by the base view in a list, marks the own row and follows its value. Each
 * refresh replaces both watches before it calls `FillList`; after that, a new own value edits
 * `leaderboardData` and refills the list from it.
 */
#include "social/ui/leaderboards/lists/list_leaderboard_view.h"

#include "engine/core/log.h"
#include "social/ui/leaderboards/lists/own_entry.h"

namespace zembrel::social {

template <class T>
void ListLeaderboardView<T>::Describe(Fields<ListLeaderboardView>& f) {
  f.template Base<BaseLeaderboardView<T>>().Add(FIELD(listView));
}

template <class T>
Task<> ListLeaderboardView<T>::RefreshViewAsync() {
  const std::string ownId = co_await this->GetHighlightIdAsync();
  // The view may have been destroyed while the id was fetched.
  if (this->IsDestroyed()) co_return;
  if (!listView || !this->leaderboardData) {
    LogError("{} is null", listView ? "leaderboardData" : "listView");
    co_return;
  }
  const std::vector<T>& entries = *this->leaderboardData;
  const int index = IndexOfId(entries, ownId);
  // Ended even if no new watch follows, since the own row may now be absent or not followed.
  this->ownValueWatch.Dispose();
  if (index >= FirstFollowedIndex() && entries[index].orderByReference) {
    // Captures the id and not the index, because removals shift the rows.
    this->ownValueWatch = OnLaterValues(*entries[index].orderByReference).Subscribe([this, ownId](int value) {
      OnOwnValueChanged(ownId, value);
    });
  }
  // Keeps a removed row from coming back when the list is refilled from these entries.
  removalWatch =
      listView->onEntryRemoved.Subscribe([this](const std::string& id) { EraseId(*this->leaderboardData, id); });
  listView->SetHighlightIndex(index);
  FillList(entries);
}

template <class T>
void ListLeaderboardView<T>::OnOwnValueChanged(const std::string& ownId, int value) {
  std::vector<T>& entries = *this->leaderboardData;
  if (SetOwnValue(entries, ownId, value)) RefreshListViewWhenActive(*listView, entries, ownId);
}

template class ListLeaderboardView<UserLeaderboardInfoEx>;
template class ListLeaderboardView<ClanLeaderboardInfoEx>;

}  // namespace zembrel::social
