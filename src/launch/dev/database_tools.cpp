/*
 * Reads and rewrites player and clan records for a developer, with each operation a coroutine that
 * reports failure by throwing. Two helpers feed several of them: one fetches the keys of a board's
 * best rows, the other downloads all clans and groups them by name. The operations keep no state
 * between calls, and those with several writes can stop part way, so their order decides what a
 * failure leaves behind.
 */
#include "launch/dev/database_tools.h"

#include <nlohmann/json.hpp>

#include "engine/host/data_folder.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/scene.h"
#include "platform/sign_in.h"
#include "services/text/string_similarity.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::launch::dev {
namespace {

namespace DBCache = social::DBCache;
using social::ClanNameInfo;
using social::DbRef;
using social::Snapshot;

constexpr auto kBestScore = "bestScore";
constexpr int kTopRows = 50;
constexpr int kLeastFuzzyScore = 50;
constexpr int kLoweredLeaderScore = 20;
constexpr int kLoweredScore = 10;
constexpr int kTestUserScore = 29329;

// The typed text becomes a step in a database path, so callers check it before their first read or
// write.
void RequireKey(const std::string& typed) {
  if (!realtime::IsValidKey(typed)) throw InvalidArgument("\"" + typed + "\" is not a user id");
}

// The best comes last.
Task<std::vector<std::string>> TopKeys(DbRef board) {
  // Ordering is ascending, so the last 50 rows are the highest scores and the leader is at the
  // back of the list.
  const Snapshot rows = co_await social::GetValueAsync(board.OrderByChild(kBestScore).LimitToLast(kTopRows));
  std::vector<std::string> keys;
  for (const Snapshot& row : rows.Children()) keys.push_back(row.Key());
  co_return keys;
}

Task<std::vector<ClanNameInfo>> GroupClansByName() {
  const Snapshot clans = co_await social::GetValueAsync(DBCache::Clans());
  LogError("Clan数据下载成功");
  std::vector<ClanNameInfo> groups;
  // Maps a name to its position in groups. A position stays valid when the vector grows, where a
  // pointer or reference might not.
  std::map<std::string, size_t> groupOfName;
  for (const Snapshot& clan : clans.Children()) {
    const std::string name = social::ToStringValue(clan.Child("name"));
    const auto [known, isNew] = groupOfName.emplace(name, groups.size());
    if (isNew) {
      groups.emplace_back(name, clan.Key());
    } else {
      // A name seen before adds its clan's key to the existing group, so two clans sharing a name
      // give one group with two ids.
      groups[known->second].id.push_back(clan.Key());
    }
  }
  co_return groups;
}

// Prints entries in the container's own order, so the caller picks best-first through the map's
// comparator.
template <class Ranking>
void LogRanking(std::string report, const Ranking& ranking) {
  for (const auto& [figure, name] : ranking) report += fmt::format("\n{} : {}", name, figure);
  Log(LogLevel::Error, report);
}

}  // namespace

Task<> SetPlayerScore() {
  const auto leaders = co_await TopKeys(DBCache::UsersLeaderboard());
  if (leaders.empty()) throw InvalidOperation("The leaderboard is empty");
  // Writes to the user record alone; the board that supplied the key is not written here.
  co_await social::SetValueAsync(DBCache::Users().Child(leaders.back()).Child(kBestScore), kLoweredLeaderScore);
}

Task<> SetBestScore(std::string userId) {
  RequireKey(userId);
  const auto lower = [&](const DbRef& table) {
    return social::SetValueAsync(table.Child(userId).Child(kBestScore), kLoweredScore);
  };
  // Both writes are awaited together, before the region is read. The lambda refers to userId,
  // which lives in this coroutine until it ends.
  co_await WhenAll(lower(DBCache::Users()), lower(DBCache::UsersLeaderboard()));
  const std::string region = co_await social::GetStringValueAsync(DBCache::Users().Child(userId).Child("region"));
  // A player whose region cannot serve as a key has no regional row written.
  if (realtime::IsValidKey(region)) co_await lower(DBCache::LocalUsersLeaderboard().Child(region));
}

Task<> TestUser(std::string userId) {
  RequireKey(userId);
  const Task<> write =
      social::SetValueAsync(DBCache::UsersLeaderboard().Child(userId).Child(kBestScore), kTestUserScore);
  const Snapshot user = co_await social::GetValueAsync(DBCache::Users().Child(userId));
  for (const Snapshot& member : user.Children()) LogError("{} : {}", member.Key(), member.GetValue().ToJson());
  // Awaited after the log, so a refused write still leaves the record's members logged before the
  // error reaches the caller.
  co_await write;
}

Task<> DeleteUserData() {
  // Deletion comes first because it acts on the signed-in player. If it throws, the sign-in and
  // the settings stay as they were.
  co_await social::User::DeleteAsync();
  platform::SignOut();
  Shared<StoredSettings>().DeleteAll();
  LogInfo("delete complete.....");
}

Task<> SaveFallbackPoolFile() {
  constexpr auto kFile = "Resources/fallbackPool.json";
  // The stored pool goes before the boards are read, so a failed read leaves it removed and the
  // file unwritten.
  co_await social::RemoveValueAsync(DBCache::FallbackPool());
  const auto users = co_await TopKeys(DBCache::UsersLeaderboard());
  const auto clans = co_await TopKeys(DBCache::ClansLeaderboard());
  // Both lists keep the order of TopKeys, worst first and best last.
  Shared<DataFolder>().Write(kFile, nlohmann::ordered_json{{"fallbackUsers", users}, {"fallbackClans", clans}}.dump());
  LogInfo("JSON数据已保存到: {}", Shared<DataFolder>().PathOf(kFile).string());
}

Task<> ClanNameTest() {
  const auto groups = co_await GroupClansByName();
  LogInfo("准备写入");
  // In one write, so that a failure half way does not leave the clan search without an index.
  social::Value::Map index;
  // Groups have distinct names, so each hash gets one entry that carries the ids of all clans of
  // that name.
  for (const ClanNameInfo& group : groups) index[social::CalculateSHA1(group.name)] = group.ToDictionary();
  co_await social::SetValueAsync(DBCache::ClanNames(), social::Value(std::move(index)));
  LogInfo("Complete");
}

Task<std::vector<std::string>> ReadClanNames() {
  std::vector<std::string> names;
  for (const ClanNameInfo& group : co_await GroupClansByName()) names.push_back(group.name);
  co_return names;
}

void LogClanMatches(const std::vector<std::string>& names, const std::string& query) {
  LogInfo("查询开始");
  // Multimaps keep names that tie. Distances sort upwards and scores downwards, so both reports
  // start with the closest match.
  std::multimap<double, std::string> byDistance;
  std::multimap<int, std::string, std::greater<>> byScore;
  for (const std::string& name : names) {
    // The two measures filter separately: a distance of 1 or more is dropped, and so is a score
    // under 50, so a name may show up in one report and not the other.
    if (const double distance = services::MetricLcsDistance(name, query); distance < 1)
      byDistance.emplace(distance, name);
    if (const int score = services::WeightedRatio(name, query); score >= kLeastFuzzyScore) byScore.emplace(score, name);
  }
  LogInfo("查询结束");
  LogRanking("MetricLCS", byDistance);
  LogRanking("ExtractAll: 50,分数匹配", byScore);
}

}  // namespace zembrel::launch::dev
