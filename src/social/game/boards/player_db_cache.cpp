/*
 * Reads the player's name when InitCache runs and hands out that copy; a later rename shows only
 * after another InitCache.
 */
#include "social/game/boards/player_db_cache.h"

#include "engine/core/shared.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::social::PlayerDBCache {
namespace {

struct Cache {
  std::string playerName;
};

}  // namespace

Task<> InitCache() { Shared<Cache>().playerName = co_await GetStringValueAsync(User::Name()); }

std::string PlayerName() { return Shared<Cache>().playerName; }

}  // namespace zembrel::social::PlayerDBCache
