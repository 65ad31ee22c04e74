#include "social/game/progress.h"

#include <limits>
#include <vector>

#include "engine/async/scheduler.h"
#include "engine/core/log.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/period_scores.h"
#include "social/backend/readers.h"
#include "social/backend/user_stats_db.h"
#include "social/backend/writers.h"
#include "social/game/stats_bridge.h"
#include "social/ui/core/container.h"

namespace zembrel::social {
namespace {

namespace PlayerDB = shell::PlayerDB;

// Where a counter is kept. The first is the one that `Watch` reads; the statistics keep copies of some.
std::vector<DbRef> Nodes(Counter counter) {
  switch (counter) {
    case Counter::Coins: return {PlayerDB::FocusADCoin()};
    case Counter::GameCoins: return {PlayerDB::Coins()};
    case Counter::Currency: return {User::Currency()};
    case Counter::Lives: return {User::Lives()};
    case Counter::ClassicScore: return {PlayerDB::ClassicScore()};
    case Counter::WinningStreak: return {PlayerDB::WinningStreak()};
    case Counter::FirstTryWins: return {PlayerDB::FirstTryWin(), UserStatsDB::FirstTryWins()};
    case Counter::GameFirstTryWins: return {UserStatsDB::FirstTryWins()};
    case Counter::AdventureWins: return {UserStatsDB::Level()};
  }
  throw InvalidArgument(fmt::format("no node for counter {}", static_cast<int>(counter)));
}

// <game>/users/<uid>/<key>, where each game keeps its levels and places.
DbRef GameNode(std::string_view game, std::string_view key) {
  const std::string id = User::Id();
  if (id.empty()) throw InvalidOperation(fmt::format("Nobody is signed in, so {}'s {} cannot be reached", game, key));
  return DBCache::Root().Child(game).Child("users").Child(id).Child(key);
}

DbRef Node(Level level) {
  switch (level) {
    case Level::Droviq: return GameNode("droviq", "level");
    case Level::City: return GameNode("pavlune", "Qzv_Level");
    case Level::Spindrel: return GameNode("spindrel", "curLevel");
    case Level::SpindrelTurbo: return GameNode("spindrel", "curTurboLevel");
  }
  throw InvalidArgument(fmt::format("no node for level {}", static_cast<int>(level)));
}

DbRef Node(Place place) {
  switch (place) {
    case Place::City: return GameNode("pavlune", "Qzv_RealLevel");
  }
  throw InvalidArgument(fmt::format("no node for place {}", static_cast<int>(place)));
}

// A game's node, read for the player signed in now. Once that player is no longer signed in, or while nobody is, the
// read is cancelled: the refusal that an account change brings is no fault, and the answer belongs to nobody on screen.
template <class Key>
Task<Snapshot> ReadForThisPlayer(Key key) {
  const std::string reader = User::Id();
  if (reader.empty()) throw Cancelled("Nobody is signed in to read a game's records");
  try {
    Snapshot node = co_await GetValueAsync(Node(key));
    if (User::Id() == reader) co_return node;
  } catch (const std::exception&) {
    if (User::Id() == reader) throw;
  }
  throw Cancelled("The account changed before a game's records came");
}

// The balances that the mini-games share carry the player's level in the same update, as their records always have;
// so does every spend.
bool IsStamped(Counter counter) {
  return counter == Counter::GameCoins || counter == Counter::Currency || counter == Counter::Lives;
}

// In the queue at once, whatever the link: the save that ends a combo no longer holds it, so a write that waited for a
// read would be lost to a kill before the answer. The service keeps the higher of the two, in both places together.
Task<> RaiseHighestComboIn(int combo) {
  if (combo <= 0) co_return;
  SendUnawaited(Batch(DBCache::Root())
                    .UpdateChild(GetPath(PlayerDB::HighestCombo()), Value::Raise(combo))
                    .UpdateChild(GetPath(UserStatsDB::HighestCombo()), Value::Raise(combo))
                    .CommitAsync());
}

// The service refuses the write when the level stood at `won` already; then this device shows what it holds.
Task<> MoveOnForWinIn(DbRef place, DbRef level, int won, Goods alongside) {
  BatchSubmitter win(DBCache::Root());
  win.UpdateChild(GetPath(level), Value::Raise(won)).UpdateChild(GetPath(place), Value::Increment(1));
  for (auto& [node, value] : alongside) win.UpdateChild(GetPath(node), std::move(value));
  const bool taken = co_await IsTaken(win.CommitAsync());
  if (!taken) LogInfo("Level {} was won on another device of the account already", won);
}

// The same for a level that moves no place on: the counters each go up by one, as Add stops them, at the largest int.
Task<> RaiseForWinIn(DbRef level, int won, Goods alongside, std::vector<Counter> counted) {
  BatchSubmitter win(DBCache::Root());
  win.UpdateChild(GetPath(level), Value::Raise(won));
  for (auto& [node, value] : alongside) win.UpdateChild(GetPath(node), std::move(value));
  for (const Counter counter : counted) {
    for (const DbRef& node : Nodes(counter)) {
      win.UpdateChild(GetPath(node), Value::IncrementUpTo(1, std::numeric_limits<int>::max()));
    }
  }
  const bool taken = co_await IsTaken(win.CommitAsync());
  if (!taken) LogInfo("Level {} was won on another device of the account already", won);
}

}  // namespace

DateTime CloudProgress::Now() const { return Container::NetworkTimestamp().SystemDate(); }

DateTime CloudProgress::LocalNow() const { return DateTime::Local(Time::Now()); }

// With nothing to read first, the addition is in the queue at once, whatever the link. Every counter is read as an int,
// which reads a number past its range as 0, so the service stops the sum at the largest int, also for two devices that
// add at once, and brings a number stored past it down to it.
void CloudProgress::Add(Counter counter, std::int64_t amount) {
  constexpr std::int64_t kMost = std::numeric_limits<int>::max();
  for (const DbRef& node : Nodes(counter)) {
    SendUnawaited(IsStamped(counter) ? AddUpToWithLvAsync(node, amount, kMost)
                                     : SetValueAsync(node, Value::IncrementUpTo(amount, kMost)));
  }
}

void CloudProgress::AddUpTo(Counter counter, int amount, int most, Goods alongside) {
  const std::vector<DbRef> nodes = Nodes(counter);
  if (nodes.size() != 1)
    throw InvalidArgument(fmt::format("counter {} is kept in more places", static_cast<int>(counter)));
  if (IsStamped(counter)) {
    SendUnawaited(AddUpToWithLvAsync(nodes.front(), amount, most, std::move(alongside)));
    return;
  }
  BatchSubmitter write(DBCache::Root());
  write.UpdateChild(GetPath(nodes.front()), Value::IncrementUpTo(amount, most));
  for (auto& [node, value] : alongside) write.UpdateChild(GetPath(node), std::move(value));
  SendUnawaited(write.CommitAsync());
}

void CloudProgress::Reset(Counter counter) {
  for (const DbRef& node : Nodes(counter)) SendUnawaited(SetValueAsync(node, 0));
}

Observable<int> CloudProgress::Watch(Counter counter) { return OnIntValueChangedAsObservable(Nodes(counter).front()); }

Task<int> CloudProgress::Read(Counter counter) { return GetIntValuePatientlyAsync(Nodes(counter).front()); }

// A counter kept in more than one place is earned, never spent.
Task<bool> CloudProgress::TrySpend(Counter counter, int amount, Goods goods, CompletionSource<bool> answered,
                                   std::optional<DbRef> stamp, std::function<bool()> wanted) {
  const std::vector<DbRef> nodes = Nodes(counter);
  if (nodes.size() != 1) throw InvalidArgument(fmt::format("counter {} is not spent", static_cast<int>(counter)));
  return SpendWithLvAsync(nodes.front(), amount, std::move(goods), std::move(answered), std::move(stamp),
                          std::move(wanted));
}

// Stops at the largest int, as Add does.
void CloudProgress::GiveBack(Counter counter, int amount, DbRef stamp) {
  const std::vector<DbRef> nodes = Nodes(counter);
  if (nodes.size() != 1) throw InvalidArgument(fmt::format("counter {} is not spent", static_cast<int>(counter)));
  SendUnawaited(GiveBackWithLvAsync(nodes.front(), amount, std::numeric_limits<int>::max(), std::move(stamp)));
}

void CloudProgress::Raise(Peak peak, std::int64_t value) {
  switch (peak) {
    case Peak::BestScore: return SendUnawaited(SetBestScoreAsync(static_cast<int>(value), IfLower::Skip));
    case Peak::TotalScore: return SendUnawaited(SetTotalScoreAsync(value, IfLower::Skip));
    case Peak::Gems: return SendUnawaited(SetGemAsync(static_cast<int>(value), IfLower::Skip));
    case Peak::AdventureLevel: return SendUnawaited(SetAdventureLevelAsync(static_cast<int>(value), IfLower::Skip));
  }
}

void CloudProgress::Raise(Level level, int value, Goods alongside) {
  if (alongside.empty()) return SendUnawaited(SetValueAsync(Node(level), Value::Raise(value)));
  BatchSubmitter raise(DBCache::Root());
  raise.UpdateChild(GetPath(Node(level)), Value::Raise(value));
  for (auto& [node, change] : alongside) raise.UpdateChild(GetPath(node), std::move(change));
  SendUnawaited(raise.CommitAsync());
}

Observable<int> CloudProgress::Watch(Level level) { return OnIntValueChangedAsObservable(Node(level)); }

Task<std::optional<int>> CloudProgress::Read(Level level) {
  const Snapshot node = co_await ReadForThisPlayer(level);
  if (!node.Exists()) co_return std::nullopt;
  SendUnawaited(TakeDownPastAnIntAsync(Node(level), node.GetValue()));
  co_return ToInt(node);
}

void CloudProgress::MoveOn(Place place, int steps) {
  SendUnawaited(SetValueAsync(Node(place), Value::Increment(steps)));
}

void CloudProgress::MoveOnForWin(Place place, Level level, int won, Goods alongside) {
  SendUnawaited(MoveOnForWinIn(Node(place), Node(level), won, std::move(alongside)));
}

// Only counters that no spend stamps go with a win, as with a daily one.
void CloudProgress::RaiseForWin(Level level, int won, Goods alongside, std::vector<Counter> counted) {
  for (const Counter counter : counted) {
    if (IsStamped(counter)) throw InvalidArgument(fmt::format("counter {} is no win's", static_cast<int>(counter)));
  }
  SendUnawaited(RaiseForWinIn(Node(level), won, std::move(alongside), std::move(counted)));
}

void CloudProgress::Raise(Place place, int value) { SendUnawaited(SetValueAsync(Node(place), Value::Raise(value))); }

void CloudProgress::Put(Place place, int value) { SendUnawaited(SetValueAsync(Node(place), value)); }

// A number above every int is past the end of any list, where the game puts the place back; read as 0 it would replay
// the first entry for good. Below every int it counts as 0, as a negative place does.
Task<int> CloudProgress::Read(Place place) {
  const Value stored = (co_await ReadForThisPlayer(place)).GetValue();
  const int read = ToInt(stored);
  if (PastAnInt(stored) && stored.AsDouble() > 0) co_return std::numeric_limits<int>::max();
  co_return read;
}

Task<> CloudProgress::RaiseHighestCombo(int combo) { return RaiseHighestComboIn(combo); }

void CloudProgress::AddWeeklyPoints(int points) {
  SendUnawaited(User::UpdateUserWeeklyScore(User::Id(), Now(), points));
}

// Each counter stops at the largest int, as Add stops it. The notes of the page two before this one go in the same
// write, so that the notes kept are those of the pages that a device may still be winning on. The look at the week's
// pools is made whatever the service answers.
Task<bool> CloudProgress::CountDailyWin(DailyWin won, std::vector<Counter> counted, int weeklyPoints) {
  const std::string id = User::Id();
  const DateTime now = Now();
  const DbRef notes = PlayerDB::DailyWins();
  BatchSubmitter win(DBCache::Root());
  win.UpdateChild(GetPath(notes.Child(std::to_string(won.page)).Child(std::to_string(won.tile))), won.day);
  if (won.page >= 2) win.UpdateChild(GetPath(notes.Child(std::to_string(won.page - 2))), Value());
  if (won.tiles > 0) {
    win.UpdateChild(GetPath(PlayerDB::TileIndex()), Value::IncrementUpTo(won.tiles, std::numeric_limits<int>::max()));
  }
  for (const Counter counter : counted) {
    if (IsStamped(counter)) throw InvalidArgument(fmt::format("counter {} is no win's", static_cast<int>(counter)));
    for (const DbRef& node : Nodes(counter)) {
      win.UpdateChild(GetPath(node), Value::IncrementUpTo(1, std::numeric_limits<int>::max()));
    }
  }
  if (weeklyPoints != 0) {
    auto [score, addition] = User::UserWeeklyScoreAddition(id, now, weeklyPoints);
    win.UpdateChild(GetPath(score), std::move(addition));
  }
  Task<bool> taken = IsTaken(win.CommitAsync());
  if (weeklyPoints != 0) SendUnawaited(User::LookAtWeeklyPools(id, now));
  const bool isTaken = co_await taken;
  if (!isTaken) {
    LogInfo("The daily level of {} won from page {}, tile {} was counted on another device of the account already",
            won.day, won.page, won.tile);
  }
  co_return isTaken;
}

namespace {

Task<> CountClassicGameIn(std::string gameId, int score) {
  const bool taken = co_await IsTaken(
      Batch(DBCache::Root())
          .UpdateChild(GetPath(PlayerDB::ClassicScore()), Value::IncrementUpTo(score, std::numeric_limits<int>::max()))
          .UpdateChild(GetPath(PlayerDB::ClassicGameCountedHere()), gameId)
          .CommitAsync());
  if (!taken) LogInfo("The classic game {} was counted already", gameId);
}

}  // namespace

void CloudProgress::CountClassicGame(const std::string& gameId, int score) {
  if (gameId.empty()) return Add(Counter::ClassicScore, score);
  SendUnawaited(CountClassicGameIn(gameId, score));
}

}  // namespace zembrel::social
