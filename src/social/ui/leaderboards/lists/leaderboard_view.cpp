/*
 * Runs three boards, each with its own list, entries and watch in `boards`. A toggle switched on
 * leads to `OnToggleValueChanged`, which has `Read` fetch and rank the rows and `Show` fill the
 * list and watch the own value; later values go through `OnOwnValueChanged`, which edits the
 * stored entries and refills the list. `accountId` tells a finished read whether it still belongs
 * to the current account. Subscriptions and running tasks hold pointers into `boards`, so the
 * array is filled before they start.
 */
#include "social/ui/leaderboards/lists/leaderboard_view.h"

#include <algorithm>
#include <functional>
#include <ranges>

#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "social/backend/keys.h"
#include "social/backend/leaderboards.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/data/data_cache_manager.h"
#include "social/ui/leaderboards/lists/entry_kind.h"
#include "social/ui/leaderboards/lists/own_entry.h"
#include "social/ui/leaderboards/lists/toggle_controllers.h"

namespace zembrel::social {
namespace {

template <class T>
constexpr bool kRanksPlayers = std::is_same_v<T, UserLeaderboardInfoEx>;

// Only the world query does without the player's region, so it returns before that is fetched.
Task<DbQuery> PlayerQuery(BoardScope scope, std::string orderBy) {
  if (scope == BoardScope::World) co_return co_await User::CreateLeaderboardQuery(orderBy);
  const std::string region = co_await GetStringValueAsync(User::Region());
  if (scope == BoardScope::Country) co_return co_await User::CreateCountryLeaderboardQuery(region, orderBy);
  co_return co_await User::CreateLeaderboardQuery(region, orderBy);
}

Task<DbQuery> ClanQuery(BoardScope scope, std::string orderBy) {
  if (scope == BoardScope::World) co_return co_await Clan::CreateLeaderboardQuery(orderBy);
  if (scope == BoardScope::Local) co_return co_await Clan::CreateLocalLeaderboardQuery(orderBy);
  co_return co_await Clan::CreateCountryLeaderboardQuery(co_await GetStringValueAsync(User::Region()), orderBy);
}

}  // namespace

template <class T>
void LeaderboardView<T>::Describe(Fields<LeaderboardView>& f) {
  f.Add(FIELD(listView))
      .Add(FIELD(worldToggle))
      .Add(FIELD(localToggle))
      .Add(FIELD(countryToggle))
      .Add(FIELD(orderBy))
      .Add(FIELD(maxRegionNameLength))
      .Add(FIELD(worldLdKey), LocalizationKeyAttribute{})
      .Add(FIELD(countryLdKey), LocalizationKeyAttribute{})
      .Add(FIELD(localLdKey), LocalizationKeyAttribute{})
      .Add(FIELD(failedState))
      .Method("Retry", &LeaderboardView::Retry);
}

template <class T>
void LeaderboardView<T>::OnFirstFrame() {
  accountId = User::Id();
  Container::Instance()->OnRequireReload().Subscribe(this, [this] { OnReload(); });
  SetToggleKey(*worldToggle, worldLdKey);
  const RegionTabs tabs{countryToggle, localToggle, countryLdKey, localLdKey, maxRegionNameLength};
  PlayerRegions().Subscribe(this, [tabs](const std::string& region) { ShowRegionLabels(tabs, region); });

  // The copies are made before this view fills the world's list, and stay off until
  // `OnToggleValueChanged` switches one on.
  const auto hiddenCopy = [this](const char* name) {
    const auto copy = Instantiate(listView, listView->GetObject().Parent());
    copy->GetObject().SetName(name);
    copy->GetObject().SetActive(false);
    return copy;
  };
  boards = {Board{BoardScope::World, worldToggle, listView},
            Board{BoardScope::Local, localToggle, hiddenCopy("LocalList")},
            Board{BoardScope::Country, countryToggle, hiddenCopy("CountryList")}};
  for (Board& board : boards) {
    if (!board.toggle) continue;
    // The list has already dropped the row itself; without this, the next refill from `entries`
    // would bring it back.
    board.list->onEntryRemoved.Subscribe(this, [&board](const std::string& id) { EraseId(board.entries, id); });
    OnToggleValueChanged(&board, board.toggle->IsOn()).Forget();
    board.toggle->onValueChanged.Subscribe(this,
                                           [this, &board](bool isOn) { return OnToggleValueChanged(&board, isOn); });
  }
}

template <class T>
void LeaderboardView<T>::OnDestroy() {
  for (Board& board : boards) board.ownValueWatch.Dispose();
}

template <class T>
Task<> LeaderboardView<T>::OnToggleValueChanged(Board* board, bool isOn) {
  const Ref<Object> listObject = board->list->GetObject();
  listObject->SetActive(isOn);
  if (!isOn) co_return;
  if (failedState) failedState->SetActive(false);
  // A filled list is reused and only its scroll position is set again. An empty one, after a
  // failure or for a board without rows, is read each time its toggle is switched on.
  if (board->list->Count() > 0) {
    board->list->SetNormalizedPosition(1);
    co_return;
  }
  // A read is under way, perhaps begun before the toggle went off and on again. It will fill the
  // list, so this call only puts the overlay back.
  if (std::exchange(board->isLoading, true)) {
    Prompt().ShowLoading(listObject, true);
    co_return;
  }
  const std::string account = accountId;
  {
    // The inner block ends before the accounts are compared below, so `isLoading` is false again
    // by then; still true, it would make the repeated call stop at the check above.
    const Finally done([board] { board->isLoading = false; });
    try {
      // The overlay spans the whole load, so one that was put up again meanwhile comes down with it.
      co_await WithPrompt(DefaultTimeout(Read(board)), listObject, false);
      // If the toggle has gone off meanwhile, the list stays empty and the next switch on reads
      // the board again.
      if (board->toggle->IsOn() && account == accountId) Show(board);
    } catch (const std::exception& error) {
      if (IsDestroyed()) co_return;
      LogError("The leaderboard could not be loaded: {}", error.what());
      if (failedState && board->toggle->IsOn() && account == accountId) {
        listObject->SetActive(false);
        failedState->SetActive(true);
      }
    }
  }
  // Read for the account before: the board is read again for this one.
  if (account != accountId) co_await OnToggleValueChanged(board, board->toggle->IsOn());
}

// Another account has another own row, and may have another region and clan. The board on show is read again now, a
// read that is under way when it ends, and each other board when its toggle is next switched on.
template <class T>
void LeaderboardView<T>::OnReload() {
  // The id is replaced and compared in one step: a reload for the same account keeps the boards,
  // and a new id marks the reads under way as outdated.
  if (std::exchange(accountId, User::Id()) == User::Id()) return;
  if (failedState) failedState->SetActive(false);
  for (Board& board : boards) {
    if (!board.toggle) continue;
    // Ended first, so that no value of the old account's row reaches the cleared entries.
    board.ownValueWatch.Dispose();
    board.entries.clear();
    board.ranked.clear();
    board.ownId.clear();
    board.list->SetHighlightIndex(-1);
    board.list->Clear();
    // A board that is loading is left alone, because its own call sees the changed `accountId` and
    // repeats the read.
    if (!board.isLoading) OnToggleValueChanged(&board, board.toggle->IsOn()).Forget();
  }
}

template <class T>
void LeaderboardView<T>::Retry() {
  for (Board& board : boards) {
    if (board.toggle && board.toggle->IsOn()) OnToggleValueChanged(&board, true).Forget();
  }
}

template <class T>
Task<> LeaderboardView<T>::Read(Board* board) {
  const auto makeQuery = kRanksPlayers<T> ? PlayerQuery : ClanQuery;
  const DbQuery query = co_await makeQuery(board->scope, orderBy);
  const std::vector<Snapshot> rows = (co_await GetSyncedAsync(query)).Children();
  std::vector<T> entries;
  std::vector<std::pair<std::string, int>> ranked;
  for (const Snapshot& row : rows | std::views::reverse) {
    const std::optional<T> entry = co_await IdToItem(row);
    if (entry) entries.push_back(*entry);
    // A row without a record is not shown, but it takes up a place in the query, which
    // `TakeOwnPlace` has to count.
    ranked.emplace_back(row.Key(), entry ? entry->orderBy : PlaceOnBoard(row.Child(orderBy).GetValue()));
  }
  // The service puts a value that is no number, which no build of the game writes, above every number: each row goes
  // where the value that it shows places it, and so do the rows never shown.
  std::ranges::stable_sort(entries, std::greater{}, &T::orderBy);
  // Stable, so equal values keep their order from the reversed query: A 5, B 7, C 7 is walked as
  // C, B, A and stays so.
  std::ranges::stable_sort(ranked, std::greater{}, &std::pair<std::string, int>::second);
  board->ranked.clear();
  for (const std::string& id : ranked | std::views::keys) board->ranked.push_back(id);
  // Without a limit the board can always grow by one row.
  board->limit = query.GetQuery().limit.value_or(SIZE_MAX);
  board->ownId = co_await EntryKind<T>::OwnId();
  // The own row is looked up under this node, so it can be followed even if the query did not
  // return it.
  board->node = DBCache::Root().Child(query.GetQuery().path.ToString());
  board->entries = std::move(entries);
}

template <class T>
void LeaderboardView<T>::Show(Board* board) {
  if (!board->ownId.empty()) {
    const DbRef ownValue = ChildByKey(board->node, board->ownId).Child(orderBy);
    board->ownValueWatch =
        OnLaterValues(ownValue).Subscribe([this, board](int value) { return OnOwnValueChanged(board, value); });
  }
  board->list->SetHighlightIndex(IndexOfId(board->entries, board->ownId));
  board->list->Refresh(board->entries);
}

template <class T>
Task<> LeaderboardView<T>::OnOwnValueChanged(Board* board, int value) {
  std::vector<T>& entries = board->entries;
  if (!ReachesBoard(entries, value)) co_return;
  if (!SetOwnValue(entries, board->ownId, value)) {
    // The watch gives only a number, so a row that is not on the board yet needs its whole record
    // fetched.
    const std::optional<T> own = co_await IdToItem(co_await GetValueAsync(ChildByKey(board->node, board->ownId)));
    // `OnReload` may have emptied the board during the wait, and `TakeOwnPlace` calls `back()`,
    // which needs an entry.
    if (!own || entries.empty()) co_return;
    // An earlier change may have brought the row in meanwhile.
    if (!SetOwnValue(entries, board->ownId, own->orderBy)) TakeOwnPlace(*board, *own);
  }
  // Some rows show the raw field.
  if (const int own = IndexOfId(entries, board->ownId); own >= 0) entries[own].dic.Set(orderBy, entries[own].orderBy);
  RefreshListViewWhenActive(*board->list, entries, board->ownId);
}

// Rows the board never showed keep their places in the query. While the query may give one more row below the last row
// shown, the own row joins as one more; once it may not, that row makes way for it.
template <class T>
void LeaderboardView<T>::TakeOwnPlace(Board& board, const T& own) {
  std::vector<std::string>& ranked = board.ranked;
  // The own id may be here already, for a row that was not shown; left in, it would be counted
  // twice.
  std::erase(ranked, own.Id());
  const auto lastShown = std::ranges::find(ranked, board.entries.back().Id());
  // With A, B, C ranked and shown, C has index 2. A limit of 4 leaves room, as 2 + 1 < 4, and
  // `ranked` becomes A, B, own, C; a limit of 3 does not, and the own row replaces C. A last row
  // that is not in `ranked` is treated like a full board.
  if (lastShown == ranked.end() || static_cast<size_t>(lastShown - ranked.begin()) + 1 >= board.limit) {
    if (lastShown != ranked.end()) *lastShown = own.Id();
    board.entries.back() = own;
    return;
  }
  ranked.insert(lastShown, own.Id());
  board.entries.push_back(own);
}

template <class T>
Task<std::optional<T>> LeaderboardView<T>::IdToItem(Snapshot row) {
  const FieldMap fields = ToDictionary(row);
  T entry;
  if constexpr (kRanksPlayers<T>) {
    entry.BuildData(co_await RecordCache().GetUserData(row.Key(), fields));
  } else {
    entry.BuildData(co_await RecordCache().GetClanData(row.Key(), fields));
  }
  // Set after `BuildData`, so the value in this row decides the place, whatever the cached record
  // held.
  entry.orderBy = PlaceOnBoard(fields[orderBy]);
  // An empty name is how a missing record is recognised.
  co_return entry.name.empty() ? std::nullopt : std::optional(entry);
}

template class LeaderboardView<UserLeaderboardInfoEx>;
template class LeaderboardView<ClanLeaderboardInfoEx>;

ZEMBREL_COMPONENT(UserLeaderboardView);
ZEMBREL_COMPONENT(ClanLeaderboardView);

}  // namespace zembrel::social
