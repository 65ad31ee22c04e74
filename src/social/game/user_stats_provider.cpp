#include "social/game/user_stats_provider.h"

#include <cmath>
#include <type_traits>

#include "engine/core/int_range.h"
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

// One statistic of another player, as his record gives it: what the profile shows, and the number that the record
// holds for it as the service reads the record (anything but a number is 0 there).
struct Statistic {
  std::int64_t shown = 0;
  double held = 0;
};

// A fraction shows as its nearest whole number, halves to the even one, and a number past the statistic's range as
// the range's end.
template <class Int>
Int Nearest(double number) {
  const std::int64_t nearest = TruncateToInt64(std::nearbyint(number));
  if constexpr (std::is_same_v<Int, int>) return ClampToInt(nearest);
  return nearest;
}

template <class Int>
Statistic Read(const Value& value) {
  if (value.IsNumber()) return {Nearest<Int>(value.AsDouble()), value.AsDouble()};
  return {std::is_same_v<Int, int> ? ToInt(value) : ToLong(value), value.AsDouble()};
}

// Only old records have the first field of each pair.
Statistic EitherField(const FieldMap& record, std::string_view older, std::string_view current) {
  return Read<int>(record[record.Contains(older) ? older : current]);
}

Statistic LevelsWon(const FieldMap& record) {
  if (!record.Contains("adventureScore")) return Read<int>(record["adventureLevel"]);
  const Value& score = record["adventureScore"];
  if (!score.IsNumber()) return {ToInt(score) / kAdventureScorePerLevel, 0};
  const double levels = std::trunc(score.AsDouble() / kAdventureScorePerLevel);
  return {Nearest<int>(levels), levels};
}

}  // namespace

Task<FieldMap> UserStatsProvider::GetStatsAsync() { return UserStatsDB::GetDicAsync(); }

Task<FieldMap> UserStatsProvider::GetOtherStatsAsync(std::string userId) {
  const FieldMap record = ToDictionary(co_await GetValueAsync(ChildByKey(DBCache::Users(), userId)));
  if (!record) co_return FieldMap();
  const std::pair<const char*, Statistic> statistics[] = {
      {"totalScore", Read<std::int64_t>(record["totalScore"])},
      {"bestScore", Read<int>(record["bestScore"])},
      {"gem", Read<int>(record["gem"])},
      {"level", LevelsWon(record)},
      {"firstTryWins", EitherField(record, "firstTryWins", "firstTryWin")},
      {"highestCombo", Read<int>(record["highestCombo"])},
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
