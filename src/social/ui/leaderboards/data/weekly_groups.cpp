/*
 * Draws a group of player or clan ids, stores it, and turns it into built entries. The two public
 * functions describe the draw in a `GroupDraw` and pass it to `GetGroupAsync`, which obtains the
 * ids, reads the members' nodes, and then makes, sorts and builds the entries. The drawing itself
 * happens in `DrawGroup`, inside a turn, and a group that is already stored is used instead of a
 * new draw.
 */
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/turns.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/data/leaderboard_info_provider.h"
#include "social/ui/leaderboards/data/ranking.h"

namespace zembrel::social::LeaderboardInfoProvider {
namespace {

using Ids = std::vector<std::string>;
using Group = std::set<std::string>;

// The players and clans that fill a group when the database has too few.
struct FallbackPool {
  FallbackPool() {
    try {
      const auto pool = Shared<Assets>().ReadJson("data/FallbackPool.json");
      // Both lists are read before either is assigned, so one of the wrong type leaves both empty.
      // A missing key just gives an empty list. Groups may then stay short, but drawing goes on.
      std::tie(fallbackUsers, fallbackClans) =
          std::pair(pool.value("fallbackUsers", Ids()), pool.value("fallbackClans", Ids()));
    } catch (const std::exception& error) {
      LogError("FallbackPool is null or invalid, error:{}", error.what());
    }
  }

  Ids fallbackUsers;
  Ids fallbackClans;
};

// Copied into the turn's function, so a draw does not depend on its caller's variables. A
// `lowestClanMemberCount` of 0 turns the check of members off.
struct GroupDraw {
  std::string ownId;
  DbRef savePath;
  DbQuery monthlyBoard;
  DbRef weeklyPool;
  Ids fallback;
  int groupCount = 0;
  int monthlySearchCount = 0;
  int lowestClanMemberCount = 0;
  int researchCount = 0;
};

DbRef PoolOfThisWeek(const DbRef& pools) { return pools.Child(LeaderboardWeeklyKey(NetworkNow())); }

Ids KeysOf(const Snapshot& node) {
  Ids keys;
  for (const Snapshot& child : node.Children()) keys.push_back(child.Key());
  return keys;
}

// `target` is the size the whole group may reach, not the number to add: a group of 1 with a
// target of 5 gains at most 4. The size logged is the whole group's too.
void DrawFrom(const Snapshot& node, std::string_view nodeName, int target, Group& group) {
  Ids candidates = KeysOf(node);
  if (candidates.empty()) return;
  RandomJoinToIDList(candidates, target, group);
  LogInfo("weekly get {} count:{}", nodeName, group.size());
}

// A clan without a stored `nom`, such as an id that has no record, counts as too small.
Task<Group> WithoutSmallClans(Group clans, int leastMembers) {
  Group kept;
  for (const std::string& id : clans) {
    const Snapshot members = co_await GetValueAsync(DBCache::Clans().Child(id).Child("nom"));
    if (members.Exists() && ToInt(members) >= leastMembers) kept.insert(id);
  }
  co_return kept;
}

// `drawn` is set on both ways out, so if it is empty after the turn, the draw did not reach its
// end.
Task<> DrawGroup(Turn turn, GroupDraw draw, std::shared_ptr<std::optional<Group>> drawn) {
  const Ids stored = KeysOf(co_await GetValueAsync(draw.savePath));
  // A stored group stands as it is, even with fewer than `groupCount` members.
  if (!stored.empty()) {
    *drawn = Group(stored.begin(), stored.end());
    co_return;
  }

  // Ids become keys when the group is stored and its records are read. Those from the database are
  // keys already, so only the own id and the fallback list need this check.
  const auto namesNothing = [](const std::string& id) { return !realtime::IsValidKey(id); };
  std::erase_if(draw.fallback, namesNothing);
  Group group{draw.ownId};
  std::erase_if(group, namesNothing);
  const auto isFull = [&] { return std::ssize(group) >= draw.groupCount; };

  DrawFrom(co_await GetValueAsync(draw.monthlyBoard), "MonthlyLeaderboard", draw.monthlySearchCount, group);
  // With a `researchCount` of 2 the members are checked at 2, 1 and 0; at -1 the loop ends with
  // the fourth draw as it is.
  for (int retries = draw.researchCount;; --retries) {
    if (!isFull()) DrawFrom(co_await GetValueAsync(draw.weeklyPool), "WeeklyActivePool", draw.groupCount, group);
    // Drawn ids leave `draw.fallback` for good, so a fallback clan dropped as too small is not
    // drawn from it again. The weekly pool is read anew each round and can offer the same clan
    // twice.
    RandomJoinToIDList(draw.fallback, draw.groupCount, group);
    if (draw.lowestClanMemberCount == 0 || retries < 0) break;
    group = co_await WithoutSmallClans(group, draw.lowestClanMemberCount);
    if (isFull()) break;
  }

  // The group replaces the node whole: another device of the player may have drawn and stored its own group since the
  // node was read, and adding ours to it would make one group of both.
  Value::Map members;
  // The ids are stored as keys, and `KeysOf` reads back nothing else.
  for (const std::string& id : group) members[id] = "";
  // An empty group is not stored, so the next call draws again.
  if (!members.empty()) SendUnawaited(turn.EndWith(SetValueAsync(draw.savePath, Value(std::move(members)))));
  *drawn = std::move(group);
}

// The draws of one group take turns, so that a draw begun while another runs (a load retried after its time ran
// out) finds that one's group stored, where both would have stored theirs and left a group of both.
Task<Group> GetGroupIdAsync(GroupDraw draw) {
  // Owned by the draw as well as by this function, so it stays valid whichever of them ends first.
  const auto drawn = std::make_shared<std::optional<Group>>();
  // Named after the save path, so draws of different groups do not wait for each other.
  const std::string lane = "group " + draw.savePath.GetPath().ToString();
  co_await RunInTurn(lane, [draw, drawn](Turn turn) { return DrawGroup(turn, draw, drawn); });
  // Another account has signed in meanwhile.
  if (!*drawn) throw Cancelled();
  co_return std::move(**drawn);
}

template <class T>
Task<std::vector<T>> GetGroupAsync(GroupDraw draw, DbRef records, OrderFunction orderBy) {
  const Group group = co_await GetGroupIdAsync(draw);
  std::vector<Task<Snapshot>> reads;
  for (const std::string& id : group) reads.push_back(GetValueAsync(records.Child(id)));
  const std::vector<Snapshot> members = co_await WhenAll(reads);
  std::vector<T> entries = co_await CreateDataAsync<T>(members, orderBy);
  // Needed because the entries come in reverse order of id, the group being a sorted set. Members
  // with equal values keep that order.
  SortByRank(entries);
  co_return co_await BuildAllAsync(entries);
}

}  // namespace

// Swapping the pick to the back makes its removal cheap and keeps it from being picked again. An
// id already in the group uses up a candidate without adding a member: with candidates a, b, c, a
// group of a and a target of 3, two are drawn, and if a is among them the group ends with 2.
void RandomJoinToIDList(Ids& candidates, int target, Group& group) {
  while (candidates.size() >= 2 && std::ssize(group) < target) {
    std::swap(candidates[Shared<Random>().Index(candidates.size())], candidates.back());
    group.insert(candidates.back());
    candidates.pop_back();
  }
}

Task<std::vector<UserLeaderboardInfoEx>> GetUserGroupAsync(DbRef savePath, OrderFunction orderBy, int groupCount,
                                                           int monthlySearchCount, int monthlyTotalCount,
                                                           std::string monthlyOrderByKey) {
  // Month and week are settled here, before the draw waits for its turn, so it keeps to one board
  // and one pool even if either changes meanwhile.
  const DbRef board = GetMonthlyUserLeaderboardDataReferencePath(0);
  // The two clan fields stay 0, so the loop in `DrawGroup` ends after one pass.
  const GroupDraw draw{.ownId = User::Id(),
                       .savePath = savePath,
                       .monthlyBoard = board.OrderByChild(monthlyOrderByKey).LimitToLast(monthlyTotalCount),
                       .weeklyPool = PoolOfThisWeek(DBCache::WeeklyActiveUserPool()).Child("users"),
                       .fallback = Shared<FallbackPool>().fallbackUsers,
                       .groupCount = groupCount,
                       .monthlySearchCount = monthlySearchCount};
  return GetGroupAsync<UserLeaderboardInfoEx>(draw, DBCache::Users(), orderBy);
}

Task<std::vector<ClanLeaderboardInfoEx>> GetTeamGroupAsync(std::string clanId, DbRef savePath, OrderFunction orderBy,
                                                           int groupCount, int lowestClanMemberCount, int researchCount,
                                                           int monthlySearchCount, int monthlyTotalCount,
                                                           std::string monthlyOrderByKey) {
  const DbRef board = GetMonthlyClanLeaderboardDataReferencePath(0);
  const GroupDraw draw{.ownId = clanId,
                       .savePath = savePath,
                       .monthlyBoard = board.OrderByChild(monthlyOrderByKey).LimitToLast(monthlyTotalCount),
                       .weeklyPool = PoolOfThisWeek(DBCache::WeeklyActiveTeamPool()).Child("teams"),
                       .fallback = Shared<FallbackPool>().fallbackClans,
                       .groupCount = groupCount,
                       .monthlySearchCount = monthlySearchCount,
                       .lowestClanMemberCount = lowestClanMemberCount,
                       .researchCount = researchCount};
  return GetGroupAsync<ClanLeaderboardInfoEx>(draw, DBCache::Clans(), orderBy);
}

}  // namespace zembrel::social::LeaderboardInfoProvider
