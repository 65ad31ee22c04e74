#include "minigames/pavlune/player_data.h"

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/kit/remote_writes.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::pavlune {

namespace PlayerDB_Pavlune {

social::DbRef GetReference(std::string_view dataName) {
  return social::DBCache::Root().Child(fmt::format("pavlune/users/{}/{}", social::User::Id(), dataName));
}

social::DbRef GetCoins() { return shell::PlayerDB::Coins(); }

}  // namespace PlayerDB_Pavlune

social::IProgress& Progress() { return Provided<social::IProgress>(); }

std::int64_t LevelShown(int won) { return std::int64_t{std::max(0, won)} + 1; }

Task<> PlayerDBCache_Pavlune::InitCache(std::weak_ptr<PlayerDBCache_Pavlune> cache) {
  namespace db = PlayerDB_Pavlune;
  int fill = 0;
  if (const auto starting = cache.lock()) {
    fill = ++starting->fills;
    starting->observers.Clear();
    starting->initCompleted = false;
  }
  // Each value is kept as soon as it is read, so the screens see it while the later reads are still on their way, and
  // its key is followed from then on, so that no value kept goes stale when a later read fails. Only while the visit
  // lasts and no later fill has begun; the watches are the cache's own, and end with it.
  const auto keep = [&cache, fill]<class T>(T PlayerDBCache_Pavlune::* field, T value, const Observable<T>& changes) {
    const std::shared_ptr<PlayerDBCache_Pavlune> held = cache.lock();
    if (!held || held->fills != fill) return;
    held.get()->*field = value;
    held->observers.Add(
        changes.Subscribe([target = held.get(), field](const T& changed) { target->*field = changed; }));
  };
  const int readCoin = co_await social::GetIntValueAsync(db::coins());
  keep(&PlayerDBCache_Pavlune::coin, readCoin, social::OnIntValueChangedAsObservable(db::coins()));
  LogInfo("===> coin: {}", readCoin);
  LogInfo("===> PlayerDB_Pavlune.coins: {}", co_await social::GetIntValueAsync(db::coins()));
  keep(&PlayerDBCache_Pavlune::level, (co_await Progress().Read(social::Level::City)).value_or(0),
       Progress().Watch(social::Level::City));
  for (const auto& [ref, field] : {std::pair{db::magnetInv(), &PlayerDBCache_Pavlune::magnet},
                                   {db::undoInv(), &PlayerDBCache_Pavlune::undo},
                                   {db::freezeTimeInv(), &PlayerDBCache_Pavlune::freeze},
                                   {db::compassInv(), &PlayerDBCache_Pavlune::compass},
                                   {db::lightningInv(), &PlayerDBCache_Pavlune::lightning},
                                   {db::extraTimeInv(), &PlayerDBCache_Pavlune::extraTime},
                                   {db::winningStreak(), &PlayerDBCache_Pavlune::winningStreak}}) {
    keep(field, co_await social::GetIntValueAsync(ref), social::OnIntValueChangedAsObservable(ref));
  }
  const bool readFirstLogin = co_await social::GetBoolValueAsync(db::isFirstLogin());
  keep(&PlayerDBCache_Pavlune::isFirstLogin, readFirstLogin,
       social::OnBoolValueChangedAsObservable(db::isFirstLogin()));
  // The visit has ended, or a later entry has begun a fill of its own; that one alone gives the gift.
  const std::shared_ptr<PlayerDBCache_Pavlune> self = cache.lock();
  if (!self || fill != self->fills) co_return;

  // "isFirstLogin" true means the gift has been given. Of two fills that overlap, only the later one gets here.
  if (!readFirstLogin) self->GiveFirstLoginGift();
  self->initCompleted = true;
}

namespace {

// The flag and the stocks' additions go in one write, so that a kill keeps all of the gift or none of it. It is stamped
// with the level, read from the player's record that the client always follows, so this client sees the flag a frame
// later, long before a later fill reads it. Another device of the account whose first entry read the flag before this
// one's gift was stored sends a gift too: the service takes the first and refuses the other whole.
Task<> SendFirstLoginGift() {
  namespace db = PlayerDB_Pavlune;
  const int level = co_await social::GetIntValueAsync(social::User::Level());
  const social::DbRef stocks[] = {db::magnetInv(), db::undoInv(), db::compassInv(), db::freezeTimeInv()};
  // A stock stored as a text or a flag is first raised to what it reads as, so that the gift adds to what it held.
  for (const auto& stock : stocks) co_await minigames::SettleAsNumber(stock);
  social::BatchSubmitter gift = social::Batch(social::DBCache::Root());
  gift.UpdateChild(social::GetPath(db::isFirstLogin()), true);
  for (const auto& stock : stocks) {
    gift.UpdateChild(social::GetPath(stock), minigames::StockAddition(kFirstLoginGift));
  }
  try {
    co_await gift.WithLv(level).CommitAsync();
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::PermissionDenied) throw;
    LogInfo("The first entry's gift was given on another device of the account already: {}", error.what());
  }
}

}  // namespace

void PlayerDBCache_Pavlune::GiveFirstLoginGift() {
  SendFirstLoginGift().Forget();
  LogInfo("===> 第一次进入，各道具赠送10个");
}

}  // namespace zembrel::pavlune
