/*
 * Gives the nodes of the signed-in player's records in this game, reads them ahead for a level,
 * and fills a visit's live copies of them. The fill drops earlier watches, reads the nodes one
 * after another and then the level, and subscribes only once those reads have ended. From then on
 * a change at a node overwrites its copy through the same conversion as the first read. The
 * completion flag goes up last, so whoever waits for it finds values and watches in place.
 */
#include "minigames/droviq/data/player_db.h"

#include "engine/async/wait.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/kit/remote_writes.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {

DbRef PlayerDB_Droviq::GetReference(std::string_view key) {
  // Asked for on each call and not kept, so a reference made after another player signs in names
  // that player's node.
  const std::string id = social::User::Id();
  if (id.empty()) throw InvalidOperation("Nobody is signed in, so the game's records cannot be reached");
  return social::DBCache::Root().Child("droviq").Child("users").Child(id).Child(key);
}

social::IProgress& Progress() { return Provided<social::IProgress>(); }

DbRef PlayerDB_Droviq::GetCoins() { return shell::PlayerDB::Coins(); }

Task<bool> PlayerDB_Droviq::ReadLevelRecords() {
  // Built ahead of the try: with nobody signed in, the exception of `GetReference` reaches the
  // awaiting caller and does not become a false.
  const DbRef nodes[] = {
      magnetInv(),
      undoInv(),
      shuffleInv(),
      freezeTimeInv(),
      extraTimeInv(),
      lightningInv(),
      winStreak(),
      unlimitedLightningEndingTime(),
      unlimitedExtraTimeEndingTime(),
      unlimitedLivesEndingTime(),
      social::User::LivesBankCnt(),
  };
  try {
    // Together, so that online a tap waits for one answer of the service and not for one after another.
    std::vector<Task<>> reads;
    // The values themselves are dropped, which also lets reads of different result types wait in
    // one list.
    for (const DbRef& node : nodes) reads.push_back(IgnoreResult(social::GetValueAsync(node)));
    reads.push_back(IgnoreResult(Progress().Read(social::Counter::Lives)));
    reads.push_back(IgnoreResult(Progress().Read(social::Level::Droviq)));
    co_await WhenAll(std::move(reads));
  } catch (const std::exception& error) {
    LogWarning("A level's records could not be read ({})", error.what());
    co_return false;
  }
  co_return true;
}

PlayerDBCache_Droviq& PlayerDBCache_Droviq::Get() {
  if (auto* cache = ServiceIfAny<PlayerDBCache_Droviq>()) return *cache;
  throw InvalidOperation("Droviq's cached values of the player are not there outside a visit");
}

Task<> PlayerDBCache_Droviq::InitCache(std::weak_ptr<PlayerDBCache_Droviq> cache) {
  // The lock lasts for this statement only; held longer, it would keep the cache alive through the
  // reads.
  if (const auto starting = cache.lock()) starting->Clear();
  // One table serves the first reads and the watches, so a node cannot be read into one field and
  // followed into another.
  const std::pair<DbRef, int PlayerDBCache_Droviq::*> nodes[] = {
      {PlayerDB_Droviq::coins(), &PlayerDBCache_Droviq::coin},
      {PlayerDB_Droviq::magnetInv(), &PlayerDBCache_Droviq::magnet},
      {PlayerDB_Droviq::undoInv(), &PlayerDBCache_Droviq::undo},
      {PlayerDB_Droviq::shuffleInv(), &PlayerDBCache_Droviq::shuffle},
      {PlayerDB_Droviq::freezeTimeInv(), &PlayerDBCache_Droviq::freeze},
      {PlayerDB_Droviq::diff_BattlePosition(), &PlayerDBCache_Droviq::Diff_BattlePosition},
      {PlayerDB_Droviq::passesNum(), &PlayerDBCache_Droviq::passesNum},
      {PlayerDB_Droviq::winningStreak(), &PlayerDBCache_Droviq::winningStreak},
      {PlayerDB_Droviq::winStreak(), &PlayerDBCache_Droviq::winStreak},
  };
  for (const auto& [node, field] : nodes) {
    // Made anew for each node, so that a failed read hands `Fill` an empty snapshot and not the
    // value of the node before.
    realtime::Snapshot value;
    try {
      value = co_await social::GetValueAsync(node);
    } catch (const std::exception& error) {
      LogWarning("Could not read {} ({}); counting it as 0", node.GetPath().ToString(), error.what());
    }
    // Locked again after each wait, since the visit may have ended during it, and released before
    // the next one.
    const auto reading = cache.lock();
    if (!reading) co_return;
    reading->Fill(field, value);
    LogInfo("{}: {}", node.GetPath().Key(), (*reading).*field);
  }
  int stored = 0;
  try {
    stored = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
  } catch (const std::exception& error) {
    LogWarning("Could not read the level ({}); counting it as 0", error.what());
  }
  LogInfo("level: {}", stored);
  // No wait follows, so this one lock covers the level, the watches and the flag.
  const std::shared_ptr<PlayerDBCache_Droviq> self = cache.lock();
  if (!self) co_return;
  self->level = stored;
  // The watches are the cache's own, and end with it.
  self->watches.Add(
      Progress().Watch(social::Level::Droviq).Subscribe([target = self.get()](int value) { target->level = value; }));
  for (const auto& [node, field] : nodes) {
    // The callback holds a plain pointer: a shared one, kept in the cache's own subscriptions,
    // would keep the cache alive for good.
    self->watches.Add(social::OnValueChangedAsObservable(node).Subscribe(
        [target = self.get(), field](const realtime::Snapshot& value) { target->Fill(field, value); }));
  }
  // `DroviqGameManager::Init` waits for this before it opens the home.
  self->initCompleted = true;
}

void PlayerDBCache_Droviq::Fill(int PlayerDBCache_Droviq::* field, const realtime::Snapshot& node) {
  this->*field = social::ToInt(node);
  // What the service adds to: a number, or nothing, which it takes for 0. Any other value reads as a number here but
  // counts as 0 to the service.
  const bool adds = node.GetValue().IsNull() || node.GetValue().IsNumber();
  // A win reads these flags. With the streak stored as a text that reads as 4, the copy is 4 and
  // the flag false, so `Won` first raises the node to 4 and then adds 1.
  if (field == &PlayerDBCache_Droviq::winningStreak) winningStreakAdds = adds;
  if (field == &PlayerDBCache_Droviq::winStreak) winStreakAdds = adds;
}

// The copies keep their last values; only the following stops.
void PlayerDBCache_Droviq::Clear() {
  watches.Clear();
  initCompleted = false;
}

}  // namespace zembrel::minigames::droviq
