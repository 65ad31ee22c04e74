#include "social/ui/leaderboards/data/clan_search.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/async/wait.h"
#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "realtime/model/path.h"
#include "services/text/string_similarity.h"
#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/leaderboards.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::social::ClanExtensions {
namespace {

using Json = nlohmann::ordered_json;
using Clans = std::vector<ClanLeaderboardInfo>;
using ClansByName = std::map<std::string, Clans>;

constexpr const char* kFileName = "BackendDataClanSearchCache.json";
constexpr int kValidDays = 60;
constexpr int kIndexedClans = 300;
constexpr int kLeastRatio = 50;

// The index's days go by the game's clock, which the player cannot set: the file is dated by it when it is written. A
// file dated later than the network's time was dated by a clock that ran ahead, and is of no known age. Later than the
// device's clock, which stands in until the network's time is known (an offline start), it only tells that this clock
// is behind: the file is kept, where building it anew would need the service and date it by the clock that is behind.
bool HasExpired() {
  std::error_code notOnDiskYet;
  const auto stamp = std::filesystem::last_write_time(Shared<DataFolder>().PathOf(kFileName), notOnDiskYet);
  if (notOnDiskYet) return false;
  const DateTime written = DateTime::Utc(std::chrono::file_clock::to_sys(stamp));
  const NetworkTime now = Container::NetworkTimestamp().GetTime();
  const bool datedAhead = now.isInternetTime && written > now.utc;
  if (!datedAhead && written.AddDays(kValidDays) >= now.utc) return false;
  LogError("-----文件需要再次被写入：\n {} \n {}", now.utc.ToIso(), written.ToIso());
  return true;
}

// A clan that the index can offer. The file holds no other, so that it can be read back.
bool NamesAClan(const ClanLeaderboardInfo& clan) { return realtime::IsValidKey(clan.Id()) && !clan.Name().empty(); }

std::optional<ClansByName> LoadClanDic() {
  try {
    // What can never be read as the file is set aside, so that the index built anew can be stored in its place.
    const auto text = Shared<DataFolder>().ReadOrSetAside(kFileName, "building the index anew");
    if (!text || HasExpired()) return std::nullopt;
    if (NestsTooDeeply(*text)) throw InvalidArgument(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
    ClansByName index;
    for (const auto& [name, rows] : Json::parse(*text).get<std::map<std::string, std::vector<Json>>>()) {
      for (const Json& row : rows) {
        // As written, each row is a clan's key and its fields, which hold its name.
        const auto id = row.at("id").get<std::string>();
        ClanLeaderboardInfo clan(id, FieldMap::From(Value::FromJson(row.at("dic").dump())));
        if (!NamesAClan(clan)) throw InvalidArgument("a row names no clan");
        index[name].push_back(std::move(clan));
      }
    }
    return index;
  } catch (const std::exception& error) {
    LogError("Load BackendDataCache Error ::{}", error.what());
    return std::nullopt;
  }
}

void SaveClanDic(const ClansByName& index) {
  Json root = Json::object();
  for (const auto& [name, rows] : index) {
    for (const ClanLeaderboardInfo& row : rows) {
      root[name].push_back({{"id", row.Id()},
                            {"name", row.Name()},
                            {"icon", row.Icon()},
                            {"score", row.Score()},
                            {"nom", row.Nom()},
                            {"region", row.Region()},
                            {"dic", Json::parse(row.Dic().ToValue().ToJson())}});
    }
  }
  const auto written = std::chrono::file_clock::from_sys(NetworkNow().TimePoint());
  Shared<DataFolder>().Write(kFileName, root.dump(), [written](const std::optional<std::string>& failure) {
    std::error_code gone;
    if (!failure) std::filesystem::last_write_time(Shared<DataFolder>().PathOf(kFileName), written, gone);
  });
  LogInfo("{} 缓存被写入", Shared<DataFolder>().PathOf(kFileName).string());
}

Task<ClansByName> GetClanDic() {
  if (const auto stored = LoadClanDic()) co_return *stored;
  const Snapshot newest = co_await GetSyncedAsync(DBCache::Clans().OrderByKey().LimitToLast(kIndexedClans));
  ClansByName index;
  for (const ClanLeaderboardInfo& row : ToArray<ClanLeaderboardInfo>(newest)) {
    if (NamesAClan(row)) index[row.Name()].push_back(row);
  }
  SaveClanDic(index);
  co_return index;
}

// Appends the clans whose names have a distance of at most `limit`, nearest first.
void AppendNearest(const ClansByName& index, const std::function<double(const std::string&)>& distanceOf, double limit,
                   Clans& found) {
  std::multimap<double, const Clans*> nearest;
  for (const auto& [name, rows] : index) {
    if (const double distance = distanceOf(name); distance <= limit) nearest.emplace(distance, &rows);
  }
  for (const auto& [distance, rows] : nearest) found.insert(found.end(), rows->begin(), rows->end());
}

// The clan as the service holds it now, or nothing once it is gone. One that cannot be read now (offline, a clan this
// device has never read) is shown as the index has it.
Task<std::optional<ClanLeaderboardInfo>> AsItStandsNow(ClanLeaderboardInfo fromIndex) {
  Snapshot record;
  try {
    record = co_await Clan::GetBasicInfoAsync(fromIndex.Id());
  } catch (const Cancelled&) {
    throw;
  } catch (const Error&) {
    co_return fromIndex;
  }
  if (!record.Exists()) co_return std::nullopt;
  ClanLeaderboardInfo clan(record);
  if (!NamesAClan(clan)) co_return std::nullopt;
  co_return clan;
}

Task<Clans> FindCloseMatches(std::string text) {
  const ClansByName index = co_await GetClanDic();
  Clans found;
  const double sharesSomething = std::nextafter(1.0, 0.0);
  AppendNearest(
      index, [&](const std::string& name) { return services::MetricLcsDistance(text, name); }, sharesSomething, found);
  if (found.size() < kResultLimit) {
    AppendNearest(
        index, [&](const std::string& name) { return -services::WeightedRatio(text, name); }, -kLeastRatio, found);
  }
  found.resize(std::min(found.size(), kResultLimit));

  // The index may be weeks old: each match is read as the clan stands now, and one deleted since is left out.
  std::vector<Task<std::optional<ClanLeaderboardInfo>>> reads;
  for (ClanLeaderboardInfo& clan : found) reads.push_back(AsItStandsNow(std::move(clan)));
  Clans standing;
  for (std::optional<ClanLeaderboardInfo>& clan : co_await WhenAll(std::move(reads))) {
    if (clan) standing.push_back(std::move(*clan));
  }
  co_return standing;
}

Task<Clans> Suggest() {
  const std::string ownClanId = co_await GetStringValueAsync(User::ClanId());
  Clans clans = ToArray<ClanLeaderboardInfo>(co_await Clan::GetWorldLeaderboardAsync("score"));
  std::erase_if(clans, [&](const ClanLeaderboardInfo& clan) { return clan.Id() == ownClanId; });
  co_return clans;
}

}  // namespace

Task<Clans> SearchAsync(std::string filter) {
  if (filter.empty()) co_return co_await Suggest();
  Clans clans = co_await Clan::SearchExactAsync(filter);
  std::ranges::copy(co_await FindCloseMatches(filter), std::back_inserter(clans));
  std::unordered_set<ClanLeaderboardInfo, ClanIdEqualityComparer, ClanIdEqualityComparer> seen;
  std::erase_if(clans, [&](const ClanLeaderboardInfo& clan) { return !seen.insert(clan).second; });
  co_return clans;
}

}  // namespace zembrel::social::ClanExtensions
