#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "social/ui/leaderboards/data/leaderboard_info_ex.h"

// Turns nodes of the database into the lists that boards show. T is `UserLeaderboardInfoEx` or
// `ClanLeaderboardInfoEx`. A failed read raises.
namespace zembrel::social::LeaderboardInfoProvider {

// From an id to the node that holds its ranking value.
using OrderFunction = std::function<DbRef(const std::string& id)>;

// 0 is this month by the game's clock, -1 the one before.
DbRef GetMonthlyUserLeaderboardDataReferencePath(int monthOffset);
DbRef GetMonthlyClanLeaderboardDataReferencePath(int monthOffset);

Task<std::string> GetSelfUserID();
// Empty without a clan.
Task<std::string> GetSelfClanID();

// The top `count` rows as cached records, highest first, without those that are not found. The query stays synced.
Task<DataCacheList> CreateUserDataCacheAsync(DbRef board, std::string orderBy, int count);
Task<DataCacheList> CreateClanDataUseCacheAsync(DbRef board, std::string orderBy, int count);
// The same for rows that have been read, lowest first.
Task<DataCacheList> ToUserRecordsAsync(Snapshot rows, std::string orderBy);
Task<DataCacheList> ToClanRecordsAsync(Snapshot rows, std::string orderBy);

// The top `count` rows as entries that are not built yet, highest first. The query stays synced.
template <class T>
Task<std::vector<T>> CreateDataAsync(DbRef board, std::string orderBy, int count);
// One entry for each row, in the reverse of their order. Its value is the row's child `orderBy`, or the node that
// `orderBy` gives for the row's key; one past an int shows as the int's bound.
template <class T>
Task<std::vector<T>> CreateDataAsync(std::vector<Snapshot> rows, std::string orderBy);
template <class T>
Task<std::vector<T>> CreateDataAsync(std::vector<Snapshot> rows, OrderFunction orderBy);

// Builds the entries one after another, and drops those that do not build.
template <class T>
Task<std::vector<T>> BuildAllAsync(std::vector<T> entries);

// The built entries of the group that is stored at `savePath`, highest first. If there is none, one of up to
// `groupCount` is drawn and stored: the player; others from the top `monthlyTotalCount` of this month's board until
// there are `monthlySearchCount`; then this week's active players; then the fallback list (data/FallbackPool.json).
Task<std::vector<UserLeaderboardInfoEx>> GetUserGroupAsync(DbRef savePath, OrderFunction orderBy, int groupCount,
                                                           int monthlySearchCount, int monthlyTotalCount,
                                                           std::string monthlyOrderByKey);
// The same for a clan. Unless `lowestClanMemberCount` is 0, smaller clans are dropped and others drawn in their place;
// after `researchCount` + 1 such rounds the last draw stands unchecked.
Task<std::vector<ClanLeaderboardInfoEx>> GetTeamGroupAsync(std::string clanId, DbRef savePath, OrderFunction orderBy,
                                                           int groupCount, int lowestClanMemberCount, int researchCount,
                                                           int monthlySearchCount, int monthlyTotalCount,
                                                           std::string monthlyOrderByKey);

// Moves random candidates into the group until it has `target` members. The last candidate is never drawn.
void RandomJoinToIDList(std::vector<std::string>& candidates, int target, std::set<std::string>& group);

// Of the children that are keyed by week, keeps those of the last ten weeks and gives this week a 0 if it has no value.
// It is one write.
Task<> RemoveDuplicateWeeklyKeys(DbRef dbRef);

}  // namespace zembrel::social::LeaderboardInfoProvider
