/*
 * Reads the signed-in player's whole statistics node and returns its fields.
 */
#include "social/backend/user_stats_db.h"

#include "social/backend/readers.h"

namespace zembrel::social {

Task<FieldMap> UserStatsDB::GetDicAsync() { co_return ToDictionary(co_await GetValueAsync(Reference())); }

}  // namespace zembrel::social
