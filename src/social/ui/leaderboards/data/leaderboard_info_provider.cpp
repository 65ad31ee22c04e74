/*
 * Reads the nodes of boards and turns their rows into lists, either of cached records or of
 * entries. A board query gives its rows lowest first; they are reversed and then sorted by
 * `PlaceOnBoard`, the number that a row shows. Records are looked up while their list is made,
 * whereas entries come out unbuilt and need `BuildAllAsync` before they can be shown.
 * `RemoveDuplicateWeeklyKeys` stands apart and tidies a node whose children are keyed by week.
 */
#include "social/ui/leaderboards/data/leaderboard_info_provider.h"

#include <algorithm>
#include <functional>
#include <regex>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/data/data_cache_manager.h"
#include "social/ui/leaderboards/data/own_value.h"

namespace zembrel::social::LeaderboardInfoProvider {
namespace {

constexpr int kWeeksKept = 10;

// Asks the clock at each call, so calls on either side of a month's turn name different nodes. A
// caller that must stay with one month keeps the reference.
DbRef BoardOfMonth(const DbRef& boards, int monthOffset) {
  return boards.Child(LeaderboardMonthlyKey(NetworkNow().AddMonths(monthOffset)));
}

// The order is ascending, so the top rows are the last ones: of 1, 4 and 9, a count of 2 gives 4,
// 9.
Task<Snapshot> ReadTopRows(const DbRef& board, const std::string& orderBy, int count) {
  return GetSyncedAsync(board.OrderByChild(orderBy).LimitToLast(count));
}

// A pointer to a member function carries no default arguments, so the call through it has to pass
// all three.
template <class Record>
using Lookup = Task<Record> (DataCacheManager::*)(std::string, FieldMap, bool);

template <class Record>
Task<DataCacheList> ToRecordsAsync(Snapshot board, std::string orderBy, Lookup<Record> lookUp) {
  std::vector<Snapshot> rows = board.Children();
  // Reversed before the stable sort, so equals end up in the reverse of the query's order: a:5,
  // b:5, c:7 becomes c, b, a.
  std::ranges::reverse(rows);
  DataCacheList records;
  for (const Snapshot& row : rows) {
    Record record = co_await (RecordCache().*lookUp)(row.Key(), {}, true);
    record.orderBy = PlaceOnBoard(row.Child(orderBy).GetValue());
    if (record.IsFound()) records.push_back(std::make_shared<Record>(std::move(record)));
  }
  // The service puts a value that is no number, a text or a record that no build of the game writes, above every
  // number: each row goes where the value that it shows places it.
  std::ranges::stable_sort(records, std::greater{}, &IDataCache::OrderBy);
  co_return records;
}

// Leaves `orderByReference` empty, because only the callers know the node that the value came
// from.
template <class T>
T FillData(const Snapshot& row, const Snapshot& value, int orderBy) {
  T entry;
  entry.leaderboardData = row;
  entry.id = row.Key();
  entry.dic = FieldMap(Value::Map());
  entry.orderByDataSnapshot = value;
  entry.orderBy = orderBy;
  return entry;
}

// The whole key has to match: "12-3" is a week, "12-345" and "total" are not, and such children
// are never removed.
bool IsWeekKey(const std::string& key) {
  static const std::regex kWeekKey(R"(\d{1,4}-\d{1,2})");
  return std::regex_match(key, kWeekKey);
}

}  // namespace

DbRef GetMonthlyUserLeaderboardDataReferencePath(int monthOffset) {
  return BoardOfMonth(DBCache::MonthlyUsersLeaderboard(), monthOffset);
}

DbRef GetMonthlyClanLeaderboardDataReferencePath(int monthOffset) {
  return BoardOfMonth(DBCache::MonthlyClansLeaderboard(), monthOffset);
}

Task<std::string> GetSelfUserID() { return FromResult(User::Id()); }

Task<std::string> GetSelfClanID() { return GetStringValueAsync(User::ClanId()); }

Task<DataCacheList> CreateUserDataCacheAsync(DbRef board, std::string orderBy, int count) {
  co_return co_await ToUserRecordsAsync(co_await ReadTopRows(board, orderBy, count), orderBy);
}

Task<DataCacheList> CreateClanDataUseCacheAsync(DbRef board, std::string orderBy, int count) {
  co_return co_await ToClanRecordsAsync(co_await ReadTopRows(board, orderBy, count), orderBy);
}

// Not a coroutine itself. The arguments move by value into the one that it starts, whose frame
// keeps them across its waits.
Task<DataCacheList> ToUserRecordsAsync(Snapshot rows, std::string orderBy) {
  return ToRecordsAsync<UserDataCache>(std::move(rows), std::move(orderBy), &DataCacheManager::GetUserData);
}

Task<DataCacheList> ToClanRecordsAsync(Snapshot rows, std::string orderBy) {
  return ToRecordsAsync<ClanDataCache>(std::move(rows), std::move(orderBy), &DataCacheManager::GetClanData);
}

template <class T>
Task<std::vector<T>> CreateDataAsync(DbRef board, std::string orderBy, int count) {
  const Snapshot rows = co_await ReadTopRows(board, orderBy, count);
  std::vector<T> entries = co_await CreateDataAsync<T>(rows.Children(), orderBy);
  for (T& entry : entries) {
    // Set here because the overload that made the entries sees only rows, not the board they
    // belong to.
    if (entry.orderByDataSnapshot.Exists()) entry.orderByReference = board.Child(entry.id).Child(orderBy);
  }
  // As on the board's list: each row where the value that it shows places it.
  std::ranges::stable_sort(entries, std::greater{}, &T::orderBy);
  co_return entries;
}

template <class T>
Task<std::vector<T>> CreateDataAsync(std::vector<Snapshot> rows, std::string orderBy) {
  std::vector<T> entries;
  for (const Snapshot& row : rows) {
    // Only logged: the row still becomes an entry, so the list is as long as `rows`.
    if (!row.HasChild(orderBy)) LogInfo("not found orderBy key:{}", orderBy);
    const Snapshot value = row.Child(orderBy);
    entries.push_back(FillData<T>(row, value, PlaceOnBoard(value.GetValue())));
  }
  std::ranges::reverse(entries);
  co_return entries;
}

template <class T>
Task<std::vector<T>> CreateDataAsync(std::vector<Snapshot> rows, OrderFunction orderBy) {
  std::vector<Task<Snapshot>> reads;
  // One read for each row, in the order of the rows; the loop below pairs them by position.
  for (const Snapshot& row : rows) reads.push_back(GetValueAsync(orderBy(row.Key())));
  const std::vector<Snapshot> values = co_await WhenAll(reads);
  std::vector<T> entries;
  for (const Snapshot& row : rows) {
    // Each pass adds exactly one entry, so the size before the push is the row's index: 0 for the
    // first, 1 for the second. Skipping a row here would give later rows the wrong value.
    const Snapshot& value = values[entries.size()];
    entries.push_back(FillData<T>(row, value, PlaceOnBoard(value.GetValue())));
    // Set even if the node has no value yet, unlike on a board.
    entries.back().orderByReference = orderBy(row.Key());
  }
  // Only reversed, not ranked by value; `GetGroupAsync` sorts the result itself.
  std::ranges::reverse(entries);
  co_return entries;
}

template <class T>
Task<std::vector<T>> BuildAllAsync(std::vector<T> entries) {
  for (T& entry : entries) co_await entry.BuildDataAsync();
  // Erased only after the last build, since erasing moves entries and a running build needs its
  // entry to stay in place.
  std::erase_if(entries, [](const T& entry) { return !entry.isBuild; });
  co_return entries;
}

// The template bodies are in this source file, so a further entry type needs its own lines here to
// link.
template Task<std::vector<UserLeaderboardInfoEx>> CreateDataAsync(DbRef, std::string, int);
template Task<std::vector<ClanLeaderboardInfoEx>> CreateDataAsync(DbRef, std::string, int);
template Task<std::vector<UserLeaderboardInfoEx>> CreateDataAsync(std::vector<Snapshot>, std::string);
template Task<std::vector<ClanLeaderboardInfoEx>> CreateDataAsync(std::vector<Snapshot>, std::string);
template Task<std::vector<UserLeaderboardInfoEx>> CreateDataAsync(std::vector<Snapshot>, OrderFunction);
template Task<std::vector<ClanLeaderboardInfoEx>> CreateDataAsync(std::vector<Snapshot>, OrderFunction);
template Task<std::vector<UserLeaderboardInfoEx>> BuildAllAsync(std::vector<UserLeaderboardInfoEx>);
template Task<std::vector<ClanLeaderboardInfoEx>> BuildAllAsync(std::vector<ClanLeaderboardInfoEx>);

Task<> RemoveDuplicateWeeklyKeys(DbRef dbRef) {
  const DateTime now = NetworkNow();
  // Day by day: the week that spans New Year has a key for each of its two years.
  std::set<std::string> recentWeeks;
  // Offsets 0 to 63 reach the same weekday nine weeks back, which with this week makes ten,
  // whatever day it is. The set absorbs the repeated keys.
  for (int day = 0; day <= 7 * (kWeeksKept - 1); ++day) recentWeeks.insert(LeaderboardWeeklyKey(now.AddDays(-day)));

  const FieldMap children = ToDictionary(co_await GetValueAsync(dbRef));
  realtime::Update update;
  for (const auto& [key, value] : children) {
    // A null deletes the child when the update is written. A week key later than this week is not
    // in the set and goes too.
    if (IsWeekKey(key) && !recentWeeks.contains(key)) update[key] = nullptr;
  }
  // Cannot clash with a deletion, since day 0 has put this week's key into `recentWeeks`.
  if (const std::string thisWeek = LeaderboardWeeklyKey(now); !children.Contains(thisWeek)) update[thisWeek] = 0;
  if (!update.empty()) SendUnawaited(UpdateChildrenAsync(dbRef, update));
}

}  // namespace zembrel::social::LeaderboardInfoProvider
