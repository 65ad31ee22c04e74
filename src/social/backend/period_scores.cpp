#include "social/backend/period_scores.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/stored_settings.h"
#include "platform/reconnect.h"
#include "social/backend/commit.h"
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

// The service refuses an entry that another has made since the look read the pool (a clan mate's of the same clan, or
// another device's of the same player), and a second raise of the clans' count by a player who changed clan. The pool
// then holds what it should, each entry counted once.
Task<> EnterPool(Task<> write, std::string pool) {
  if (!co_await IsTaken(std::move(write))) LogInfo("The pool {} held the entry already", pool);
}

void WritePoolEntry(const Pool& pool, const std::string& id, const DateTime& time, Value count) {
  const DbRef week = pool.OfWeek(time);
  SendUnawaited(EnterPool(
      UpdateChildrenAsync(week, {{"count", std::move(count)}, {JoinKeys({pool.entries, id}), ToTimestamp(time)}}),
      week.GetPath().ToString()));
}

// What a look found in one pool.
struct PoolState {
  bool isIn = false;
  int count = 0;
  int capacity = 0;

  bool HasRoom() const { return count < capacity; }
};

Task<PoolState> ReadPool(Pool pool, std::string id, DateTime time) {
  const auto entry = GetValueAsync(pool.OfWeek(time).Child(JoinKeys({pool.entries, id})));
  const auto count = GetIntValueAsync(pool.OfWeek(time).Child("count"));
  const auto capacity = GetIntValueAsync(pool.capacity());
  co_await WhenAll(entry, count, capacity);
  co_return PoolState{entry.Result().Exists(), count.Result(), capacity.Result()};
}

// Enters the player, and then the player's clan, in the week's pools where they are not and there is room, by raising
// each count. A player found in the user pool has been looked at this week, so the clan is looked at only with the
// player: a clan that the player joins after that look waits for another member's. Both pools are read before either
// is written, so that a look cut short by the link, a kill or another player's sign-in has written nothing, and the
// next try makes the whole look: had it written the player's entry alone, that entry would end the next try before the
// clan's pool. Nothing is written once another player than `uid` has signed in while the pools were read, as the writes
// would go out with that one's rights, which the service refuses; the answer is then false.
Task<bool> LookAtPools(std::string uid, DateTime time) {
  const PoolState player = co_await ReadPool(kUserPool, uid, time);
  if (Id() != uid) co_return false;
  if (player.isIn) co_return true;
  const std::optional<ClanInfo> clan = co_await GetOwnClanAsync();
  std::optional<PoolState> team;
  if (clan) team = co_await ReadPool(kTeamPool, clan->Id(), time);
  if (Id() != uid) co_return false;
  // The service raises each count, so that players who enter together, each having read the same count, are all
  // counted.
  if (player.HasRoom()) WritePoolEntry(kUserPool, uid, time, CreateServerValueIncrement(1));
  if (team && !team->isIn && team->HasRoom())
    WritePoolEntry(kTeamPool, clan->Id(), time, CreateServerValueIncrement(1));
  co_return true;
}

// The same, with what it found kept where the caller can read it after the look's last try.
Task<> LookAtPoolsInto(std::string uid, DateTime time, std::shared_ptr<bool> looked) {
  *looked = co_await LookAtPools(std::move(uid), time);
}

// The weeks, one to a line and the latest last, whose pools this device has looked at for the player. Each player has
// their own, so other accounts on the device never make one look again. Each week is looked at once: a look raises a
// pool's count at most once, and the service refuses a second raise by the same player in a week, which a player left
// out of a full pool would otherwise make at every run after a change of clan.
std::string PoolsLookedAtKey(const std::string& uid) { return "weeklyActivePools/" + uid; }
// The weeks about now, and the zero date's that each start scores in.
constexpr std::size_t kPoolsRemembered = 4;

std::vector<std::string> LooksRemembered(const std::string& uid) {
  return Split(Shared<StoredSettings>().GetString(PoolsLookedAtKey(uid)), '\n', EmptyParts::Drop);
}

void Remember(const std::string& uid, std::vector<std::string> weeks, const std::string& latest) {
  std::erase(weeks, latest);
  weeks.push_back(latest);
  if (weeks.size() > kPoolsRemembered) weeks.erase(weeks.begin(), weeks.end() - kPoolsRemembered);
  Shared<StoredSettings>().SetString(PoolsLookedAtKey(uid), Join(weeks, "\n"));
}

// Whether this device has looked at the player's pools of the week, which it then remembers the longest.
bool WasLookedAt(const std::string& uid, const std::string& week) {
  const std::vector<std::string> weeks = LooksRemembered(uid);
  if (std::ranges::find(weeks, week) == weeks.end()) return false;
  if (weeks.back() != week) Remember(uid, weeks, week);
  return true;
}

// The weekly scores, by path, whose pools this run is looking at.
struct PoolLooks {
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
  auto [score, addition] = UserWeeklyScoreAddition(uid, timeStamp, incValue);
  SendUnawaited(SetValueAsync(score, std::move(addition)));
  co_await LookAtWeeklyPools(std::move(uid), timeStamp);
}

std::pair<DbRef, Value> UserWeeklyScoreAddition(const std::string& uid, DateTime timeStamp, int incValue) {
  return {DBCache::WeeklyScore(uid, LeaderboardWeeklyKey(timeStamp)), CreateServerValueIncrement(incValue)};
}

Task<> LookAtWeeklyPools(std::string uid, DateTime timeStamp) {
  const std::string week = LeaderboardWeeklyKey(timeStamp);
  const DbRef score = DBCache::WeeklyScore(uid, week);
  // Whether the player is in the pools is read from them, not taken from the score: a first score made offline could
  // not read them, and the next one, found to be no first, would leave the player out of the week's groups for good.
  const std::string path = GetPath(score);
  if (WasLookedAt(uid, week) || !Shared<PoolLooks>().byScore.insert(path).second) co_return;
  const auto looked = std::make_shared<bool>(false);
  try {
    // Offline, the look waits for the link, and the scores made meanwhile leave it to this one.
    co_await platform::RepeatWhileOffline([uid, timeStamp, looked] { return LookAtPoolsInto(uid, timeStamp, looked); });
  } catch (...) {
    // The next score tries again.
    if (auto* looks = FindShared<PoolLooks>()) looks->byScore.erase(path);
    throw;
  }
  if (auto* looks = FindShared<PoolLooks>()) looks->byScore.erase(path);
  // Unless another player signed in meanwhile: the next score of this one looks again.
  if (*looked) Remember(uid, LooksRemembered(uid), week);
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
