/*
 * Reads clans from their two nodes, the record and the members, and keeps an index from a clan's
 * name to the ids that bear it. The searches use either that index, for an exact name, or the rows
 * of the world board. The index is written apart from the clan record, so a caller updates it
 * after its own commit, and readers must expect ids in it whose clan is gone.
 */
#include "social/backend/clan.h"

#include "engine/async/wait.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social::Clan {
namespace {

// The hash of the name is the key, so only exactly the same text finds the entry; the readable
// name is kept inside it.
DbRef IndexNode(const std::string& clanName) { return DBCache::ClanNames().Child(CalculateSHA1(clanName)); }

Task<Snapshot> ReadClanNode(const DbRef& parent, const std::string& clanId) {
  // An id that cannot be a key is answered with an empty snapshot, without a read.
  return realtime::IsValidKey(clanId) ? GetValueAsync(parent.Child(clanId)) : FromResult(Snapshot());
}

}  // namespace

Task<Snapshot> GetBasicInfoAsync(std::string clanId) { return ReadClanNode(DBCache::Clans(), clanId); }
Task<Snapshot> GetMembersAsync(std::string clanId) { return ReadClanNode(DBCache::Members(), clanId); }

Task<ClanInfo> GetInfoAsync(std::string clanId) {
  const auto clan = co_await FindAsync(clanId);
  if (!clan) throw KeyNotFound("Clan not found!");
  co_return *clan;
}

Task<std::optional<ClanInfo>> FindAsync(std::string clanId) {
  const auto record = GetBasicInfoAsync(clanId);
  const auto members = GetMembersAsync(clanId);
  co_await WhenAll(record, members);
  // A record without members, or members without a record, counts as no clan.
  if (!record.Result().Exists() || !members.Result().Exists()) co_return std::nullopt;
  ClanInfo clan = ClanInfo::Create(record.Result(), members.Result());
  clan.SetNom(static_cast<int>(members.Result().ChildrenCount()));
  co_return clan;
}

Task<std::vector<Message>> GetMessagesAsync(std::string clanId, int maxNum) {
  const DbQuery latest = ChildByKey(DBCache::Messages(), clanId).OrderByChild("createdAt").LimitToLast(maxNum);
  co_return co_await GetArrayValueAsync<Message>(latest);
}

Task<std::vector<ClanLeaderboardInfo>> SearchExactAsync(std::string searchText) {
  std::vector<ClanLeaderboardInfo> clans;
  if (searchText.empty()) co_return clans;
  const ClanNameInfo entry(co_await GetValueAsync(IndexNode(searchText)));
  for (const std::string& clanId : entry.id) {
    const Snapshot clan = co_await GetBasicInfoAsync(clanId);
    // An id can outlast its clan in the index, so one without a record is passed over.
    if (clan.Exists()) clans.emplace_back(clan);
  }
  co_return clans;
}

Task<std::vector<ClanLeaderboardInfo>> SearchAsync(std::string filter) {
  const int limit = co_await GetIntValueAsync(DBCache::ClansLeaderboardQueryLimit());
  const std::string ownClanId = co_await GetStringValueAsync(User::ClanId());
  const DbRef board = DBCache::ClansLeaderboard();
  const DbQuery query = filter.empty() ? board.OrderByChild("bestScore") : board.OrderByChild("name").StartAt(filter);
  auto clans = ToArray<ClanLeaderboardInfo>(co_await GetSyncedAsync(query.LimitToLast(limit)));
  // Taken out after the limit was applied, so the answer can be one row shorter than the limit.
  std::erase_if(clans, [&](const ClanLeaderboardInfo& clan) { return clan.Id() == ownClanId; });
  co_return clans;
}

Task<DbQuery> CreateSuggestQuery() {
  const int capacity = co_await GetIntValueAsync(DBCache::ClanCapacity());
  const int limit = co_await GetIntValueAsync(DBCache::ClanSuggestedListMaxLength());
  co_return DBCache::ClansLeaderboard().OrderByChild("nom").EndAt(capacity).LimitToLast(limit);
}

Task<std::vector<ClanLeaderboardInfo>> SuggestAsync() {
  const auto rows = GetSyncedAsync(co_await CreateSuggestQuery());
  const auto ownClanId = GetStringValueAsync(User::ClanId());
  const auto capacity = GetIntValueAsync(DBCache::ClanCapacity());
  co_await WhenAll(rows, ownClanId, capacity);
  auto clans = ToArray<ClanLeaderboardInfo>(rows.Result());
  std::erase_if(clans, [&](const ClanLeaderboardInfo& clan) {
    // `EndAt` includes its bound: with a capacity of 50 the query still gives clans of 50 members,
    // which are dropped here.
    return clan.Id() == ownClanId.Result() || clan.Nom() >= capacity.Result();
  });
  co_return clans;
}

Task<> UpdateClanName(std::string clanName, std::string clanId, std::string newName) {
  if (!newName.empty()) {
    // The id leaves the old name's entry first; from here on the new name is the one to list.
    co_await RemoveClanNameFromClanNames(clanName, clanId);
    clanName = newName;
  }
  const DbRef node = IndexNode(clanName);
  ClanNameInfo entry(co_await GetValueAsync(node));
  // Listed already, so a repeated call neither doubles the id nor writes.
  if (std::ranges::count(entry.id, clanId) > 0) co_return;
  if (entry.name.empty()) entry.name = clanName;
  entry.id.push_back(clanId);
  SendUnawaited(SetValueAsync(node, entry.ToDictionary()));
}

Task<> RemoveClanNameFromClanNames(std::string clanName, std::string clanId) {
  const DbRef node = IndexNode(clanName);
  const Snapshot stored = co_await GetValueAsync(node);
  if (!stored.Exists()) co_return;
  ClanNameInfo entry(stored);
  if (entry.name.empty()) entry.name = clanName;
  std::erase(entry.id, clanId);
  // When the last id goes, an empty value is written in place of an entry that lists no clan.
  SendUnawaited(SetValueAsync(node, entry.id.empty() ? Value() : entry.ToDictionary()));
}

Task<> UnindexIfDeletedAsync(ClanInfo clan) {
  // `clan` is the state read before the commit. Only the going of a sole member can have deleted
  // it, so a larger clan costs no read.
  if (clan.Nom() != 1) co_return;
  const Snapshot record = co_await GetBasicInfoAsync(clan.Id());
  if (!record.Exists()) co_await RemoveClanNameFromClanNames(clan.Name(), clan.Id());
}

}  // namespace zembrel::social::Clan
