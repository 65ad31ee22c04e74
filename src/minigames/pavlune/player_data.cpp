#include "minigames/pavlune/player_data.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/kit/remote_writes.h"
#include "shell/cloud/player_db.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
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
  const int readCoin = co_await social::GetIntValueAsync(db::coins());
  if (const auto reading = cache.lock()) reading->coin = readCoin;
  LogInfo("===> coin: {}", readCoin);
  LogInfo("===> PlayerDB_Pavlune.coins: {}", co_await social::GetIntValueAsync(db::coins()));
  const int readLevel = (co_await Progress().Read(social::Level::City)).value_or(0);
  const int readMagnet = co_await social::GetIntValueAsync(db::magnetInv());
  const int readUndo = co_await social::GetIntValueAsync(db::undoInv());
  const int readFreeze = co_await social::GetIntValueAsync(db::freezeTimeInv());
  const int readCompass = co_await social::GetIntValueAsync(db::compassInv());
  const int readLightning = co_await social::GetIntValueAsync(db::lightningInv());
  const int readExtraTime = co_await social::GetIntValueAsync(db::extraTimeInv());
  const int readStreak = co_await social::GetIntValueAsync(db::winningStreak());
  const bool readFirstLogin = co_await social::GetBoolValueAsync(db::isFirstLogin());
  // The visit has ended, or a later entry has begun a fill of its own; that one alone follows the keys.
  const std::shared_ptr<PlayerDBCache_Pavlune> self = cache.lock();
  if (!self || fill != self->fills) co_return;
  PlayerDBCache_Pavlune& held = *self;
  held.level = readLevel;
  held.magnet = readMagnet;
  held.undo = readUndo;
  held.freeze = readFreeze;
  held.compass = readCompass;
  held.lightning = readLightning;
  held.extraTime = readExtraTime;
  held.winningStreak = readStreak;
  held.isFirstLogin = readFirstLogin;

  // The watches are the cache's own, and end with it.
  const auto follow = [&held](social::DbRef ref, int PlayerDBCache_Pavlune::* field) {
    held.observers.Add(
        social::OnIntValueChangedAsObservable(std::move(ref)).Subscribe([target = &held, field](int value) {
          target->*field = value;
        }));
  };
  held.observers.Add(
      Progress().Watch(social::Level::City).Subscribe([target = &held](int value) { target->level = value; }));
  follow(db::coins(), &PlayerDBCache_Pavlune::coin);
  follow(db::magnetInv(), &PlayerDBCache_Pavlune::magnet);
  follow(db::undoInv(), &PlayerDBCache_Pavlune::undo);
  follow(db::freezeTimeInv(), &PlayerDBCache_Pavlune::freeze);
  follow(db::compassInv(), &PlayerDBCache_Pavlune::compass);
  follow(db::lightningInv(), &PlayerDBCache_Pavlune::lightning);
  follow(db::extraTimeInv(), &PlayerDBCache_Pavlune::extraTime);
  follow(db::winningStreak(), &PlayerDBCache_Pavlune::winningStreak);
  held.observers.Add(social::OnBoolValueChangedAsObservable(db::isFirstLogin()).Subscribe([target = &held](bool value) {
    target->isFirstLogin = value;
  }));

  // "isFirstLogin" true means the gift has been given. Of two fills that overlap, only the later one gets here.
  if (!readFirstLogin) held.GiveFirstLoginGift();
  held.initCompleted = true;
}

void PlayerDBCache_Pavlune::GiveFirstLoginGift() {
  namespace db = PlayerDB_Pavlune;
  // The flag is written before the stocks, and this client sees it at once, so a later fill gives nothing.
  minigames::UpdateDataAsync(db::isFirstLogin(), true);
  for (const auto& stock : {db::magnetInv(), db::undoInv(), db::compassInv(), db::freezeTimeInv()}) {
    minigames::IncDataWithLvAsync(stock, kFirstLoginGift);
  }
  LogInfo("===> 第一次进入，各道具赠送10个");
}

}  // namespace zembrel::pavlune
