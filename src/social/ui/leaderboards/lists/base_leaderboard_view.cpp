/*
 * Reads a board's entries, keeps them in `leaderboardData` and leaves the drawing to the
 * subclass's `RefreshViewAsync`. `Show` and the preload at the first frame both go through
 * `LoadIfMissing`, so they share one read and its result. A failed read leaves `leaderboardData`
 * unset, and the next `Show` tries again.
 */
#include "social/ui/leaderboards/lists/base_leaderboard_view.h"

#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/leaderboards/lists/entry_kind.h"

namespace zembrel::social {

template <class T>
void BaseLeaderboardView<T>::Describe(Fields<BaseLeaderboardView>& f) {
  f.Add(FIELD(orderBy)).Add(FIELD(leaderboardCount)).Add(FIELD(preloadDataLevel)).Add(FIELD(isPreloadData));
}

template <class T>
Task<bool> BaseLeaderboardView<T>::Show() {
  if (std::exchange(isLoading, true)) co_return false;
  // Lowers the flag on every way out, the early `co_return false` included; left raised, it would
  // make each later `Show` return false.
  const Finally done([this] { isLoading = false; });
  // The failed `Show` before this one left the view visible, so it is hidden until the new attempt
  // ends.
  if (std::exchange(hasFailed, false)) SetIsVisible(false);
  try {
    co_await LoadIfMissing();
    if (!leaderboardData) co_return false;
    co_await RefreshViewAsync();
  } catch (const std::exception& error) {
    LogFailure(error);
    hasFailed = true;
  }
  SetIsVisible(true);
  co_return true;
}

template <class T>
std::optional<DbRef> BaseLeaderboardView<T>::GetLeaderboardDataReferencePath() {
  return EntryKind<T>::MonthlyBoard(0);
}

template <class T>
Task<std::string> BaseLeaderboardView<T>::GetHighlightIdAsync() const {
  return EntryKind<T>::OwnId();
}

template <class T>
Task<> BaseLeaderboardView<T>::PreloadLeaderboardData() {
  if (!isPreloadData) co_return;
  try {
    if (co_await GetIntValueAsync(User::Level()) >= preloadDataLevel) co_await LoadIfMissing();
  } catch (const std::exception& error) {
    // `hasFailed` is left alone here, and a later `Show` makes its own attempt.
    LogFailure(error);
  }
}

template <class T>
Task<> BaseLeaderboardView<T>::LoadIfMissing() {
  if (leaderboardData) return {};
  // A read that failed is done too, so this starts a new one instead of handing out the old
  // failure.
  if (load.IsDone()) load = DefaultTimeout(CreateLeaderboardData());
  return load;
}

template <class T>
Task<> BaseLeaderboardView<T>::CreateLeaderboardData() {
  const std::optional<DbRef> board = GetLeaderboardDataReferencePath();
  if (!board) co_return;
  const int count = co_await GetLeaderboardCount();
  const std::vector<T> rows = co_await LeaderboardInfoProvider::CreateDataAsync<T>(*board, orderBy, count);
  leaderboardData = co_await LeaderboardInfoProvider::BuildAllAsync(rows);
}

template <class T>
Task<int> BaseLeaderboardView<T>::GetLeaderboardCount() const {
  // Only -1 asks for the operator's limit; another value, 0 included, is used as it is.
  return leaderboardCount == -1 ? GetIntValueAsync(EntryKind<T>::QueryLimit()) : FromResult(leaderboardCount);
}

template <class T>
void BaseLeaderboardView<T>::LogFailure(const std::exception& error) const {
  if (!IsDestroyed()) LogError("The leaderboard {} could not be loaded: {}", GetObject().Name(), error.what());
}

template class BaseLeaderboardView<UserLeaderboardInfoEx>;
template class BaseLeaderboardView<ClanLeaderboardInfoEx>;

}  // namespace zembrel::social
