#include "social/ui/leaderboards/data/leaderboard_viewer.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/leaderboards.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/leaderboards/data/data_cache_manager.h"
#include "social/ui/leaderboards/data/leaderboard_info_provider.h"

namespace zembrel::social {
namespace {

namespace Provider = LeaderboardInfoProvider;

constexpr BoardKind kFrameworkBoards[] = {
    {"UserLeaderboardViewer", Ranked::Players, BoardScope::World, "level"},
    {"CountryUserLeaderboardViewer", Ranked::Players, BoardScope::Country, "level"},
    {"MonthlyUserLeaderboardViewer", Ranked::Players, BoardScope::Month, "userMonthlyScore"},
    {"ClanLeaderboardViewer", Ranked::Clans, BoardScope::World, "score"},
    {"CountryClanLeaderboardViewer", Ranked::Clans, BoardScope::Country, "score", OwnValue::BoardOfTheClan},
    {"MonthlyClanLeaderboardViewer", Ranked::Clans, BoardScope::Month, "clansMonthlyScore"},
};
const ViewerClasses<kFrameworkBoards> kFrameworkViewers;

struct LoadedBoard {
  DataCacheList rows;
  // The month's node that a monthly board was read from: the own row follows its value there, also once the month has
  // turned, where the next month's value would stand in a row of the month before.
  std::optional<DbRef> month;
};

// By the name of the class.
struct LoadedBoards : std::map<std::string, LoadedBoard> {
  // How often the boards of each class were reset: a read begun before a reset keeps its rows to itself.
  std::map<std::string, int> resets;
};

DbRef BoardOf(Ranked ranked, BoardScope scope, const std::string& region = {}) {
  const bool players = ranked == Ranked::Players;
  switch (scope) {
    case BoardScope::World: return players ? DBCache::UsersLeaderboard() : DBCache::ClansLeaderboard();
    case BoardScope::Country:
      return (players ? DBCache::CountryUsersLeaderboard() : DBCache::CountryClansLeaderboard())
          .Child(RegionKey(TryGetRegionField(region).country));
    case BoardScope::Local:
      return (players ? DBCache::LocalUsersLeaderboard() : DBCache::LocalClansLeaderboard()).Child(RegionKey(region));
    case BoardScope::Month:
      return players ? Provider::GetMonthlyUserLeaderboardDataReferencePath(0)
                     : Provider::GetMonthlyClanLeaderboardDataReferencePath(0);
  }
  throw InvalidArgument("Unknown scope of a board");
}

Task<Snapshot> ReadAllTimeRows(const BoardKind& kind) {
  const bool players = kind.ranked == Ranked::Players;
  if (kind.scope == BoardScope::Country) {
    return players ? User::GetCountryLeaderboardAsync(kind.orderBy) : Clan::GetCountryLeaderboardAsync(kind.orderBy);
  }
  if (kind.scope == BoardScope::Local) {
    return players ? User::GetLocalLeaderboardAsync(kind.orderBy) : Clan::GetLocalLeaderboardAsync(kind.orderBy);
  }
  return players ? User::GetWorldLeaderboardAsync(kind.orderBy) : Clan::GetWorldLeaderboardAsync(kind.orderBy);
}

template <class Record>
Task<std::pair<DataCachePtr, bool>> WithValue(Task<Record> lookup, int orderByValue) {
  const auto record = std::make_shared<Record>(co_await lookup);
  if (record->IsFound()) record->orderBy = orderByValue;
  co_return {record, record->IsFound()};
}

// The record cache reads a clan again at most once a day. The player sees his own clan as it stands, with the member
// who has just joined or left it counted; the rows of other clans keep what the cache holds.
Task<DataCacheList> WithOwnClanAsItStands(DataCacheList rows) {
  const std::string own = co_await Provider::GetSelfClanID();
  const auto row = std::ranges::find(rows, own, [](const DataCachePtr& clan) { return clan->Id(); });
  if (own.empty() || row == rows.end()) co_return rows;
  try {
    const auto clan = std::make_shared<ClanDataCache>(co_await RecordCache().GetClanData(own, {}, false));
    clan->orderBy = (*row)->OrderBy();
    if (clan->IsFound()) *row = clan;
  } catch (const Offline&) {
    // Offline the read answers from the device's copy of the clan, which it keeps while the player is in it; where it
    // has none, the row shows what the record cache holds, as the others do.
  }
  co_return rows;
}

}  // namespace

Task<> LeaderboardViewer::Preload() {
  if (kind.logsPreload) LogInfo("{} data preload start", kind.className);
  co_await GetLeaderboardDataAsync();
  if (kind.logsPreload) LogInfo("{} data loaded", kind.className);
}

Task<DataCacheList> LeaderboardViewer::GetLeaderboardDataAsync() {
  if (!load || load->Failure()) return *(load = LoadAsync());
  const auto& loaded = Shared<LoadedBoards>();
  const auto latest = loaded.find(kind.className);
  return latest == loaded.end() ? *load : FromResult(latest->second.rows);
}

void LeaderboardViewer::Reset() {
  load.reset();
  auto& loaded = Shared<LoadedBoards>();
  loaded.erase(kind.className);
  ++loaded.resets[kind.className];
}

Task<DataCacheList> LeaderboardViewer::LoadAsync() {
  std::optional<DbRef> month;
  if (kind.scope == BoardScope::Month) month = BoardOf(kind.ranked, kind.scope);
  const int resets = Shared<LoadedBoards>().resets[kind.className];
  const DataCacheList rows = co_await ReadBoardAsync(month);
  if (auto& loaded = Shared<LoadedBoards>(); loaded.resets[kind.className] == resets) {
    loaded[kind.className] = {rows, month};
  }
  co_return rows;
}

Task<DataCacheList> LeaderboardViewer::ReadBoardAsync(std::optional<DbRef> month) {
  const bool players = kind.ranked == Ranked::Players;
  DataCacheList rows;
  if (month) {
    // The players' limit also holds for the clans of the month.
    const int limit = co_await GetIntValueAsync(DBCache::UsersLeaderboardQueryLimit());
    const auto read = players ? Provider::CreateUserDataCacheAsync : Provider::CreateClanDataUseCacheAsync;
    rows = co_await read(*month, kind.orderBy, limit);
  } else {
    const auto toRecords = players ? Provider::ToUserRecordsAsync : Provider::ToClanRecordsAsync;
    rows = co_await toRecords(co_await ReadAllTimeRows(kind), kind.orderBy);
  }
  co_return players ? rows : co_await WithOwnClanAsItStands(std::move(rows));
}

Task<std::optional<DbRef>> LeaderboardViewer::GetHighlightOrderByReference() {
  const std::string id = co_await GetHighlightIdAsync();
  if (!realtime::IsValidKey(id)) co_return std::nullopt;

  const BoardScope scope = kind.ownValue == OwnValue::WorldBoard ? BoardScope::World : kind.scope;
  Snapshot region;
  if (kind.ownValue == OwnValue::BoardOfTheClan) {
    region = co_await GetValueAsync(DBCache::Clans().Child(id).Child("region"));
    if (!region.Exists()) co_return std::nullopt;
  } else if (scope == BoardScope::Country || scope == BoardScope::Local) {
    region = co_await GetValueAsync(User::Region());
  }
  const auto& loaded = Shared<LoadedBoards>();
  const auto read = scope == BoardScope::Month ? loaded.find(kind.className) : loaded.end();
  const DbRef board = read != loaded.end() && read->second.month ? *read->second.month
                                                                 : BoardOf(kind.ranked, scope, ToStringValue(region));
  co_return board.Child(id).Child(kind.orderBy);
}

Task<std::pair<DataCachePtr, bool>> LeaderboardViewer::IdToLeaderboardItem(std::string id, int orderByValue) {
  if (kind.ranked == Ranked::Players) return WithValue(RecordCache().GetUserData(id), orderByValue);
  return WithValue(RecordCache().GetClanData(id), orderByValue);
}

Task<std::string> LeaderboardViewer::GetHighlightIdAsync() {
  return kind.ranked == Ranked::Players ? Provider::GetSelfUserID() : Provider::GetSelfClanID();
}

}  // namespace zembrel::social
