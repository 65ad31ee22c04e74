#pragma once

#include <cstdint>

#include "engine/async/observable.h"
#include "engine/async/task.h"
#include "engine/core/date_time.h"

// The one owner of the player's lasting progress in the database. The play screen writes through it, and so may the
// mini-games, which share the host's coins, `currency` and lives. Find it with `Provided<IProgress>()`.
//
// No write is waited for: each is in the client's queue, which survives a dead link and a crash, when the call
// returns. Every call throws InvalidOperation when nobody is signed in.
namespace zembrel::social {

// Values that only the cloud keeps. An addition takes nothing from what another device has added meanwhile.
enum class Counter {
  Coins,     // the host game's coins
  Currency,  // the social layer's currency, which pays for a clan
  Lives,
  ClassicScore,   // the sum of every finished classic game
  WinningStreak,  // daily levels won in a row
  FirstTryWins,   // daily levels won at the first attempt
  AdventureWins,  // daily levels won, as the profile counts them
};

// Values that only rise, kept in the save record too and carried onto the clan and the boards. A lower value is
// skipped, since it means that this device is behind.
enum class Peak { BestScore, TotalScore, Gems, AdventureLevel };

class IProgress {
 public:
  virtual ~IProgress() = default;

  // The network's time, in UTC, which the player cannot set: the clock of weeks, months and the boards.
  virtual DateTime Now() const = 0;
  // The device's local time: the clock of the daily calendar, whose days are the player's own.
  virtual DateTime LocalNow() const = 0;

  // A negative amount spends. Nothing checks the balance: offer only what the player can pay.
  virtual void Add(Counter counter, std::int64_t amount) = 0;
  virtual void Reset(Counter counter) = 0;
  // The value as soon as it is known, then every change.
  virtual Observable<int> Watch(Counter counter) = 0;

  virtual void Raise(Peak peak, std::int64_t value) = 0;
  // Keeps a finished combo if it is the player's highest. Ends once the stored one has been read.
  virtual Task<> RaiseHighestCombo(int combo) = 0;
  // Points in the weekly event, in the week that `Now` falls in.
  virtual void AddWeeklyPoints(int points) = 0;
};

// The real one, on the signed-in player's record.
class CloudProgress final : public IProgress {
 public:
  DateTime Now() const override;
  DateTime LocalNow() const override;
  void Add(Counter counter, std::int64_t amount) override;
  void Reset(Counter counter) override;
  Observable<int> Watch(Counter counter) override;
  void Raise(Peak peak, std::int64_t value) override;
  Task<> RaiseHighestCombo(int combo) override;
  void AddWeeklyPoints(int points) override;
};

}  // namespace zembrel::social
