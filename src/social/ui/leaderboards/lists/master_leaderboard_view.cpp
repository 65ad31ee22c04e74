/*
 * Draws the board's leading entries into podium slots, and keeps them in order while the own
 * entry's value changes. A refresh draws the entries at once, then waits for the own id and
 * subscribes to later values of that entry. A new value is written into the shared entries, which
 * are sorted before the slots are drawn again.
 */
#include "social/ui/leaderboards/lists/master_leaderboard_view.h"

#include "social/ui/leaderboards/data/own_value.h"

namespace zembrel::social {

template <class T>
void MasterLeaderboardView<T>::Describe(Fields<MasterLeaderboardView>& f) {
  f.template Base<BaseLeaderboardView<T>>().Add(FIELD(items));
}

template <class T>
bool MasterLeaderboardView<T>::IsVisible() const {
  return BaseLeaderboardView<T>::IsVisible() && this->leaderboardData && !this->leaderboardData->empty();
}

template <class T>
Task<> MasterLeaderboardView<T>::RefreshViewAsync() {
  RefreshMasterItems();
  return RegisterRefreshCallback();
}

template <class T>
Task<> MasterLeaderboardView<T>::RegisterRefreshCallback() {
  const std::string ownId = co_await this->GetHighlightIdAsync();
  // The watch of the last refresh ends before the early exits, so a board that no longer holds the
  // own entry follows nothing.
  this->ownValueWatch.Dispose();
  if (this->IsDestroyed() || !this->leaderboardData) co_return;
  const int index = IndexOfId(*this->leaderboardData, ownId);
  const auto ownValue = index < 0 ? std::nullopt : this->leaderboardData->at(index).orderByReference;
  if (!ownValue) co_return;
  this->ownValueWatch = OnLaterValues(*ownValue).Subscribe([this, ownId](int value) {
    if (!SetOwnValue(*this->leaderboardData, ownId, value)) return;
    // As the boards' lists do: a podium that kept its order would show a place above a higher value.
    SortByRank(*this->leaderboardData);
    RefreshMasterItems();
  });
}

template <class T>
void MasterLeaderboardView<T>::RefreshMasterItems() const {
  const auto& entries = this->leaderboardData;
  for (int place = 0; place < std::ssize(items); ++place) {
    const Ref<MasterLeaderboardItem<T>>& slot = items[place];
    if (!slot) continue;
    // With 2 entries and 3 slots, places 0 and 1 are filled as ranks 1 and 2, and the third slot
    // is switched off.
    const bool isTaken = entries && place < std::ssize(*entries);
    slot->GetObject().SetActive(isTaken);
    if (!isTaken) continue;
    const T& entry = entries->at(place);
    slot->UpdateItem(entry);
    if (isInTopThreeWhenRefreshMasterItems) isInTopThreeWhenRefreshMasterItems(entry.id, slot->GetObject(), place + 1);
  }
}

template class MasterLeaderboardView<UserLeaderboardInfoEx>;
template class MasterLeaderboardView<ClanLeaderboardInfoEx>;

}  // namespace zembrel::social
