/*
 * Keeps the player's name in a shared cache: InitCache fills it with a first read, a subscription
 * that follows the account writes later changes, and PlayerName only looks it up.
 */
#include "social/game/chat/player_db_cache.h"

#include "engine/core/shared.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/follow_account.h"

namespace zembrel::social::PlayerDBCache {
namespace {

struct Cache {
  std::string playerName;
  // Held here because renames must still be followed after InitCache has ended.
  Subscription renames;
};

}  // namespace

Task<> InitCache() {
  const auto names = FollowAccount([] { return OnStrValueChangedAsObservable(User::Name()); });
  Shared<Cache>().renames = names.Subscribe([](const std::string& name) { Shared<Cache>().playerName = name; });
  Shared<Cache>().playerName = co_await GetStringValueAsync(User::Name());
}

std::string PlayerName() { return Shared<Cache>().playerName; }

}  // namespace zembrel::social::PlayerDBCache
