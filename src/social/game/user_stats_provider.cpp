#include "social/game/user_stats_provider.h"

#include <cmath>

#include "engine/scene/fields.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user_stats_db.h"

namespace zembrel::social {

ZEMBREL_CLASS(IUserStatsProvider, UserStatsProvider);

namespace {

constexpr int kAdventureScorePerLevel = 1000;

// One statistic of another player: what his profile shows, as the game reads his record (a fraction at its nearest
// whole number, and a number past the statistic's range or anything but a number as 0), and the number that the record
// holds for it as the service reads the record (anything but a number is 0 there).
struct Statistic {
  std::int64_t shown = 0;
  double held = 0;
};

Statistic Read(std::string_view name, const Value& value) { return {ShownStatistic(name, value), value.AsDouble()}; }

// Only old records have the first field of each pair, which names the statistic.
Statistic EitherField(const FieldMap& record, std::string_view older, std::string_view current) {
  return Read(older, record[record.Contains(older) ? older : current]);
}

Statistic LevelsWon(const FieldMap& record) {
  if (!record.Contains("adventureScore")) return Read("level", record["adventureLevel"]);
  const Value& score = record["adventureScore"];
  return {ToInt(score) / kAdventureScorePerLevel, std::trunc(score.AsDouble() / kAdventureScorePerLevel)};
}

}  // namespace

std::int64_t ShownStatistic(std::string_view name, const Value& stored) {
  return name == "totalScore" ? ToLong(stored) : ToInt(stored);
}

Task<FieldMap> UserStatsProvider::GetStatsAsync() { return UserStatsDB::GetDicAsync(); }

Task<FieldMap> UserStatsProvider::GetOtherStatsAsync(std::string userId) {
  const FieldMap record = ToDictionary(co_await GetValueAsync(ChildByKey(DBCache::Users(), userId)));
  if (!record) co_return FieldMap();
  const std::pair<const char*, Statistic> statistics[] = {
      {"totalScore", Read("totalScore", record["totalScore"])},
      {"bestScore", Read("bestScore", record["bestScore"])},
      {"gem", Read("gem", record["gem"])},
      {"level", LevelsWon(record)},
      {"firstTryWins", EitherField(record, "firstTryWins", "firstTryWin")},
      {"highestCombo", Read("highestCombo", record["highestCombo"])},
      {"loginDays", EitherField(record, "loginDays", "logindDays")}};
  FieldMap stats;
  Value::Map copy;
  for (const auto& [key, statistic] : statistics) {
    stats.Set(key, statistic.shown);
    // The service lets another player store no more than the record says: a damaged figure is shown, not stored, so
    // that the others still reach the node.
    if (static_cast<double>(statistic.shown) == statistic.held) copy.emplace(key, statistic.shown);
  }
  if (!copy.empty()) SendUnawaited(UpdateChildrenAsync(DBCache::UserStats().Child(userId), std::move(copy)));
  co_return stats;
}

}  // namespace zembrel::social
