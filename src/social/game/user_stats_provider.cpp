#include "social/game/user_stats_provider.h"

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

// Only old records have the first field of each pair.
int EitherField(const FieldMap& record, std::string_view older, std::string_view current) {
  return SafeGetInt(record, record.Contains(older) ? older : current);
}

int LevelsWon(const FieldMap& record) {
  if (record.Contains("adventureScore")) return SafeGetInt(record, "adventureScore") / kAdventureScorePerLevel;
  return SafeGetInt(record, "adventureLevel");
}

}  // namespace

Task<FieldMap> UserStatsProvider::GetStatsAsync() { return UserStatsDB::GetDicAsync(); }

Task<FieldMap> UserStatsProvider::GetOtherStatsAsync(std::string userId) {
  const FieldMap record = ToDictionary(co_await GetValueAsync(ChildByKey(DBCache::Users(), userId)));
  if (!record) co_return FieldMap();
  const FieldMap stats({{"totalScore", SafeGetLong(record, "totalScore")},
                        {"bestScore", SafeGetInt(record, "bestScore")},
                        {"gem", SafeGetInt(record, "gem")},
                        {"level", LevelsWon(record)},
                        {"firstTryWins", EitherField(record, "firstTryWins", "firstTryWin")},
                        {"highestCombo", SafeGetInt(record, "highestCombo")},
                        {"loginDays", EitherField(record, "loginDays", "logindDays")}});
  SendUnawaited(UpdateChildrenAsync(DBCache::UserStats().Child(userId), stats.Entries()));
  co_return stats;
}

}  // namespace zembrel::social
