/*
 * Implements the progress interface without data members of its own, so an instance remembers
 * nothing between calls. The overloads of `Raise`, `Read` and `Watch` are told apart by the type
 * of their first argument, which also settles the value's type.
 */
#pragma once

#include "social/backend/progress.h"

namespace zembrel::social {

// The real one, on the signed-in player's record.
class CloudProgress final : public IProgress {
 public:
  DateTime Now() const override;
  DateTime LocalNow() const override;
  void Add(Counter counter, std::int64_t amount) override;
  void AddUpTo(Counter counter, int amount, int most, Goods alongside) override;
  void Reset(Counter counter) override;
  Observable<int> Watch(Counter counter) override;
  Task<int> Read(Counter counter) override;
  // C++ takes default arguments from the static type of the object, not from the override that
  // runs. Should these differ from the interface's, a call through `IProgress` would pass other
  // values.
  Task<bool> TrySpend(Counter counter, int amount, Goods goods = {},
                      CompletionSource<bool> answered = CompletionSource<bool>(),
                      std::optional<realtime::DbRef> stamp = std::nullopt, std::function<bool()> wanted = {}) override;
  void GiveBack(Counter counter, int amount, realtime::DbRef stamp) override;
  void Raise(Peak peak, std::int64_t value) override;
  void Raise(Level level, int value, Goods alongside = {}) override;
  Observable<int> Watch(Level level) override;
  // Unlike the reads of a counter or a place, this can yield no value, which is distinct from 0.
  Task<std::optional<int>> Read(Level level) override;
  void MoveOn(Place place, int steps) override;
  void MoveOnForWin(Place place, Level level, int won, Goods alongside = {}) override;
  void RaiseForWin(Level level, int won, Goods alongside, std::vector<Counter> counted = {}) override;
  void Raise(Place place, int value) override;
  void Put(Place place, int value) override;
  Task<int> Read(Place place) override;
  Task<> RaiseHighestCombo(int combo) override;
  void AddWeeklyPoints(int points) override;
  Task<bool> CountDailyWin(DailyWin won, std::vector<Counter> counted, int weeklyPoints) override;
  void CountClassicGame(const std::string& gameId, int score) override;
};

}  // namespace zembrel::social
