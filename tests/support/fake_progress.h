#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/observable.h"
#include "engine/async/wait.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
#include "social/backend/user.h"

namespace zembrel::test {

// Keeps in memory what a game hands to the player's balances and lasting record. A spend takes what the balance holds,
// as this device would, and keeps its goods. It writes nothing but what a win that it takes gives alongside, in one
// write, as the real one does, and the tiles that a daily win moves the picture's place on by.
class FakeProgress final : public social::IProgress {
 public:
  DateTime Now() const override { return now; }
  DateTime LocalNow() const override { return localNow; }
  void Add(social::Counter counter, std::int64_t amount) override {
    added[counter] += amount;
    Balance(counter).Set(Balance(counter).Get() + static_cast<int>(amount));
  }
  // Stops at `most`, bringing a balance above it down, as the service does; what goes with it is written beside.
  void AddUpTo(social::Counter counter, int amount, int most, social::Goods alongside) override {
    addedUpTo.push_back({counter, amount, most});
    Balance(counter).Set(static_cast<int>(std::min<std::int64_t>(std::int64_t{Balance(counter).Get()} + amount, most)));
    if (alongside.empty()) return;
    social::BatchSubmitter given(social::DBCache::Root());
    for (auto& [node, value] : alongside) given.UpdateChild(social::GetPath(node), std::move(value));
    social::SendUnawaited(given.CommitAsync());
  }
  void Reset(social::Counter counter) override {
    resets.insert(counter);
    added.erase(counter);
    Balance(counter).Set(0);
  }
  Observable<int> Watch(social::Counter counter) override { return Observable<int>(Balance(counter)); }
  Task<int> Read(social::Counter counter) override {
    if (beforeRead) beforeRead();
    co_return Balance(counter).Get();
  }
  // The service takes what is spent at once, unless the test holds its answers to give them itself.
  Task<bool> TrySpend(social::Counter counter, int amount, social::Goods goods = {},
                      CompletionSource<bool> answered = CompletionSource<bool>(),
                      std::optional<realtime::DbRef> stamp = std::nullopt, std::function<bool()> wanted = {}) override {
    if (beforeSpend) beforeSpend();
    if (spendDelayMs > 0) co_await DelayMs(spendDelayMs);
    if (amount < 0 || Balance(counter).Get() < amount) co_return false;
    if (wanted && !wanted()) co_return false;
    spent.emplace_back(counter, amount);
    if (stamp) stamps.insert_or_assign(social::GetPath(*stamp), answered);
    if (holdsAnswers) {
      answers.push_back(answered);
    } else {
      answered.SetResult(true);
    }
    for (auto& good : goods) given.push_back(std::move(good));
    Balance(counter).Set(Balance(counter).Get() - amount);
    co_return true;
  }
  // Shown at once, and taken back where the stamped take is refused, as the service refuses the give-back then. A stamp
  // gives back once.
  void GiveBack(social::Counter counter, int amount, realtime::DbRef stamp) override {
    const auto taken = stamps.extract(social::GetPath(stamp));
    if (taken.empty()) return;
    Add(counter, amount);
    TakeBackWhereRefused(counter, amount, taken.mapped()).Forget();
  }
  void Raise(social::Peak peak, std::int64_t value) override { raised[peak].push_back(value); }
  // Keeps the higher, as the service does, and writes what goes with it.
  void Raise(social::Level level, int value, social::Goods alongside = {}) override {
    if (keepsRaises && (!known.contains(level) || Cell(level).Get() < value)) Stored(level).Set(value);
    if (alongside.empty()) return;
    social::BatchSubmitter given(social::DBCache::Root());
    for (auto& [node, change] : alongside) given.UpdateChild(social::GetPath(node), std::move(change));
    social::SendUnawaited(given.CommitAsync());
  }
  Observable<int> Watch(social::Level level) override { return Observable<int>(Cell(level)); }
  Task<std::optional<int>> Read(social::Level level) override {
    if (!known.contains(level)) co_return std::nullopt;
    co_return Cell(level).Get();
  }
  void MoveOn(social::Place place, int steps) override { places[place] += steps; }
  // Refused where the level stands at `won` already, as the service refuses it, with what it gives alongside.
  void MoveOnForWin(social::Place place, social::Level level, int won, social::Goods alongside = {}) override {
    if (known.contains(level) && Cell(level).Get() >= won) return;
    Stored(level).Set(won);
    places[place] += 1;
    if (alongside.empty()) return;
    social::BatchSubmitter given(social::DBCache::Root());
    for (auto& [node, value] : alongside) given.UpdateChild(social::GetPath(node), std::move(value));
    social::SendUnawaited(given.CommitAsync());
  }
  // Refused where the level stands at `won` already, as the service refuses it, with what it gives alongside.
  void RaiseForWin(social::Level level, int won, social::Goods alongside,
                   std::vector<social::Counter> counted = {}) override {
    if (known.contains(level) && Cell(level).Get() >= won) return;
    if (keepsRaises) Stored(level).Set(won);
    for (const social::Counter counter : counted) Add(counter, 1);
    if (alongside.empty()) return;
    social::BatchSubmitter given(social::DBCache::Root());
    for (auto& [node, value] : alongside) given.UpdateChild(social::GetPath(node), std::move(value));
    social::SendUnawaited(given.CommitAsync());
  }
  // Keeps the higher, as the service does.
  void Raise(social::Place place, int value) override { places[place] = std::max(places[place], value); }
  void Put(social::Place place, int value) override { places[place] = value; }
  Task<int> Read(social::Place place) override {
    if (placeReadDelayMs > 0) co_await DelayMs(placeReadDelayMs);
    co_return places[place];
  }
  Task<> RaiseHighestCombo(int combo) override {
    if (beforeCombo) beforeCombo();
    combos.push_back(combo);
    return {};
  }
  void AddWeeklyPoints(int points) override { weeklyPoints += points; }
  // Refused where the place holds the level's day already, as the service refuses it.
  Task<bool> CountDailyWin(social::DailyWin won, std::vector<social::Counter> counted, int points) override {
    if (beforeDailyWin) beforeDailyWin();
    std::string& noted = dailyWins[{won.page, won.tile}];
    if (noted == won.day) co_return false;
    noted = won.day;
    for (const social::Counter counter : counted) Add(counter, 1);
    AddWeeklyPoints(points);
    if (won.tiles > 0) {
      social::BatchSubmitter place(social::DBCache::Root());
      place.UpdateChild(social::GetPath(social::User::GetReference("tileIndex")),
                        realtime::Value::Increment(won.tiles));
      social::SendUnawaited(place.CommitAsync());
    }
    co_return true;
  }
  // Refused where the last game counted on this one device had that id, as the service refuses it.
  void CountClassicGame(const std::string& gameId, int score) override {
    if (!gameId.empty() && std::exchange(classicGameCounted, gameId) == gameId) return;
    Add(social::Counter::ClassicScore, score);
  }

  // What the balance holds now; set it to give the player some.
  Property<int>& Balance(social::Counter counter) { return balances.try_emplace(counter, 0).first->second; }
  // The level as stored, 0 until one is; set it to place the player.
  Property<int>& Stored(social::Level level) {
    known.insert(level);
    return Cell(level);
  }

  DateTime now = DateTime::Utc(2026, 3, 2, 9);
  DateTime localNow = DateTime::Local(2026, 3, 2, 10);
  // Additions, which pass no check, and spends, which were let.
  std::map<social::Counter, std::int64_t> added;
  std::vector<std::pair<social::Counter, int>> spent;
  std::string classicGameCounted;
  // Additions with a ceiling: the counter, the amount and the ceiling.
  struct AddedUpTo {
    social::Counter counter;
    int amount;
    int most;
  };
  std::vector<AddedUpTo> addedUpTo;
  // The answers to the spends' takes, in their order, while the store holds them.
  bool holdsAnswers = false;
  std::vector<CompletionSource<bool>> answers;
  social::Goods given;
  std::set<social::Counter> resets;
  std::map<social::Peak, std::vector<std::int64_t>> raised;
  std::vector<int> combos;
  // Where each place stands; set it to place the player.
  std::map<social::Place, int> places;
  int weeklyPoints = 0;
  // The days of the daily levels counted, by the page and tile that each was won from.
  std::map<std::pair<int, int>, std::string> dailyWins;
  // Run as a read or a spend of a counter begins: what another device does while this one waits for the store.
  std::function<void()> beforeRead;
  std::function<void()> beforeSpend;
  // Run as a finished combo is handed over to be kept, or a daily win to be counted.
  std::function<void()> beforeCombo;
  std::function<void()> beforeDailyWin;
  // False for a store that never takes a level raised, so that whoever waits to see it waits on.
  bool keepsRaises = true;
  // How long a spend waits for its answer, as a take queued behind another turn on the store does.
  int spendDelayMs = 0;
  // How long a read of a place waits for its answer, as on a slow link.
  int placeReadDelayMs = 0;

 private:
  std::map<social::Counter, Property<int>> balances;
  Property<int>& Cell(social::Level level) { return levels.try_emplace(level, 0).first->second; }

  Task<> TakeBackWhereRefused(social::Counter counter, int amount, CompletionSource<bool> answered) {
    bool taken = true;
    try {
      taken = co_await answered;
    } catch (const std::exception&) {
    }
    if (taken) co_return;
    added[counter] -= amount;
    Balance(counter).Set(Balance(counter).Get() - amount);
  }

  std::map<social::Level, Property<int>> levels;
  std::set<social::Level> known;
  // The answers of the stamped takes that may still be given back, by the stamp's path.
  std::map<std::string, CompletionSource<bool>> stamps;
};

}  // namespace zembrel::test
