#include "social/backend/period_scores.h"

#include <set>

#include "engine/async/wait.h"
#include "engine/core/shared.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"

namespace zembrel::social::User {
namespace {

struct MonthlyBoard {
  DbRef (*root)();
  const char* scoreField;

  DbRef Row(const std::string& month, const std::string& id) const { return root().Child(JoinKeys({month, id})); }
};

constexpr MonthlyBoard kMonthlyUsers{DBCache::MonthlyUsersLeaderboard, "userMonthlyScore"};
constexpr MonthlyBoard kMonthlyClans{DBCache::MonthlyClansLeaderboard, "clansMonthlyScore"};

struct Pool {
  DbRef (*root)();
  DbRef (*capacity)();
  const char* entries;

  DbRef OfWeek(const DateTime& time) const { return root().Child(LeaderboardWeeklyKey(time)); }
};

constexpr Pool kUserPool{DBCache::WeeklyActiveUserPool, DBCache::WeeklyActiveUserPoolSize, "users"};
constexpr Pool kTeamPool{DBCache::WeeklyActiveTeamPool, DBCache::WeeklyActiveTeamPoolSize, "teams"};

Task<> WriteMonthlyRow(MonthlyBoard board, DbRef row, Value score, DateTime time) {
  const UpdateDictionary update;
  update.Set(board.scoreField, std::move(score));
  update.Set("timestamp", ToTimestamp(time));
  return CommitAsync(std::move(row), update);
}

// The score is an addition that the service makes, so that two devices, or two members of a clan, that add at once
// both count. The copy is the score as this device sees it with its own addition.
Task<> AddMonthlyScore(MonthlyBoard board, std::string id, DateTime time, int amount, std::optional<DbRef> copy) {
  const DbRef row = board.Row(LeaderboardMonthlyKey(time), id);
  SendUnawaited(WriteMonthlyRow(board, row, CreateServerValueIncrement(amount), time));
  if (copy) SendUnawaited(SetValueAsync(*copy, co_await GetIntValueAsync(row.Child(board.scoreField))));
}

void WritePoolEntry(const Pool& pool, const std::string& id, const DateTime& time, int count) {
  SendUnawaited(
      UpdateChildrenAsync(pool.OfWeek(time), {{"count", count}, {JoinKeys({pool.entries, id}), ToTimestamp(time)}}));
}

// Whether it was not in the pool yet, and so tried to enter it.
Task<bool> EnterPool(Pool pool, std::string id, DateTime time) {
  const auto entry = GetValueAsync(pool.OfWeek(time).Child(JoinKeys({pool.entries, id})));
  const auto count = GetIntValueAsync(pool.OfWeek(time).Child("count"));
  const auto capacity = GetIntValueAsync(pool.capacity());
  co_await WhenAll(entry, count, capacity);
  if (entry.Result().Exists()) co_return false;
  if (count.Result() < capacity.Result()) WritePoolEntry(pool, id, time, count.Result() + 1);
  co_return true;
}

// The weekly scores, by path, whose pools this run has seen to or is seeing to.
struct PoolsSeenTo {
  std::set<std::string> byScore;
};

}  // namespace

Task<> UpdateUserMonthlyScore(std::string uid, DateTime timeStamp, int incValue) {
  co_await AddMonthlyScore(kMonthlyUsers, uid, timeStamp, incValue, MonthlyScore());
}

Task<> UpdateClansMonthlyScore(std::string cid, DateTime timeStamp, int incValue) {
  return AddMonthlyScore(kMonthlyClans, cid, timeStamp, incValue, std::nullopt);
}

Task<> UpdateUserWeeklyScore(std::string uid, DateTime timeStamp, int incValue) {
  const DbRef score = DBCache::WeeklyScore(uid, LeaderboardWeeklyKey(timeStamp));
  SendUnawaited(SetValueAsync(score, CreateServerValueIncrement(incValue)));
  // Whether the player is in the pools is read from them, not taken from the score: a first score made offline could
  // not read them, and the next one, found to be no first, would leave the player out of the week's groups for good.
  std::set<std::string>& seenTo = Shared<PoolsSeenTo>().byScore;
  const std::string path = GetPath(score);
  if (!seenTo.insert(path).second) co_return;
  try {
    // A player in the pool has been seen to this week, clan and all: each raises a pool's count once a week.
    if (!co_await EnterPool(kUserPool, uid, timeStamp)) co_return;
    if (const auto clan = co_await GetOwnClanAsync()) co_await EnterPool(kTeamPool, clan->Id(), timeStamp);
  } catch (...) {
    // The next score tries again.
    if (auto* pools = FindShared<PoolsSeenTo>()) pools->byScore.erase(path);
    throw;
  }
}

Task<> UpdateMonthlyUsersLeaderboard(std::string uid, int value, DateTime timeStamp, std::string monthly) {
  co_await WriteMonthlyRow(kMonthlyUsers, kMonthlyUsers.Row(monthly, uid), value, timeStamp);
}

Task<> UpdateMonthlyClansLeaderboard(std::string cid, int value, DateTime timeStamp, std::string monthly) {
  co_await WriteMonthlyRow(kMonthlyClans, kMonthlyClans.Row(monthly, cid), value, timeStamp);
}

void UpdateUserToWeeklyActivePool(const std::string& uid, DateTime timeStamp, int count) {
  WritePoolEntry(kUserPool, uid, timeStamp, count);
}

void UpdateTeamToWeeklyActivePool(const std::string& cid, DateTime timeStamp, int count) {
  WritePoolEntry(kTeamPool, cid, timeStamp, count);
}

}  // namespace zembrel::social::User
