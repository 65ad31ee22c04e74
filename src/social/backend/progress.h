#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/observable.h"
#include "engine/async/task.h"
#include "engine/core/date_time.h"
#include "realtime/client/reference.h"
#include "realtime/model/value.h"

// The one owner of the player's balances and lasting progress in the database, for the host, every mini-game and the
// older build alike. Its home is the social backend, below every game, so that each of them can reach it; the real one
// is `CloudProgress` (social/game/progress.h). Find it with `Provided<IProgress>()`.
//
// A balance changes in two ways only: an addition, which the service makes to what it holds, and a checked spend,
// which this device decides on its own copy and the service checks again, so that it never goes below zero. Neither
// is waited for: each is in the client's queue, which survives a dead link and a crash, when the call returns. Every
// call throws InvalidOperation when nobody is signed in.
namespace zembrel::social {

// Values that only the cloud keeps. An addition takes nothing from what another device has added meanwhile.
enum class Counter {
  Coins,             // the host game's coins
  GameCoins,         // the mini-games' coins, a purse of their own
  Currency,          // the social layer's currency, which pays for a clan and the mini-games' boosters
  Lives,             // shared by the host and the mini-games
  ClassicScore,      // the sum of every finished classic game
  WinningStreak,     // daily levels won in a row
  FirstTryWins,      // daily levels won at the first attempt
  GameFirstTryWins,  // the mini-games' levels won at the first attempt, which only the statistics count
  AdventureWins,     // daily levels won, as the profile counts them
};

// What a purchase gives that lasts: nodes and their values, such as a server increment of a booster's stock.
using Goods = std::vector<std::pair<realtime::DbRef, realtime::Value>>;

// Values that only rise, kept in the save record too and carried onto the clan and the boards. A lower value is
// skipped, since it means that this device is behind.
enum class Peak { BestScore, TotalScore, Gems, AdventureLevel };

// The mini-games' levels, each on the node where its game has always kept it, so that saved records and other devices
// read them as before. A level only rises: the service keeps the higher of what it holds and what arrives, so a won
// level is never lost and a device that is behind lowers nothing.
enum class Level {
  Droviq,         // levels won
  City,           // levels won in the city game, whose place in its level list is a `Place`
  Spindrel,       // the level mode's next level
  SpindrelTurbo,  // the turbo mode's next level
};

// Where a game stands in a list of its own, on the node where that game keeps it. Unlike a level, a place may go back:
// past the end of its list it wraps. A win moves it on by an addition that the service makes, so that wins on two
// devices both count; passing over entries or wrapping puts it where the game's rule says.
enum class Place {
  City,  // the entry of the city's level list to play next
};

// A daily level won, by the place in the pictures that it was won from and the level's day: a level is chosen by these
// two, so no two levels have both alike.
struct DailyWin {
  int page = 0;
  int tile = 0;
  std::string day;  // yyyy-MM-dd
  // Tiles that the win uncovers from wherever the record's place stands as the service takes it: for a place that
  // this device may not know, as after the account reloaded during the level.
  int tiles = 0;
};

class IProgress {
 public:
  virtual ~IProgress() = default;

  // The network's time, in UTC, which the player cannot set: the clock of weeks, months and the boards.
  virtual DateTime Now() const = 0;
  // The device's local time: the clock of the daily calendar, whose days are the player's own.
  virtual DateTime LocalNow() const = 0;

  // A negative amount lowers it whatever it holds: for a spend that the player has had already (a life that a level
  // takes as it starts). A purchase uses TrySpend.
  virtual void Add(Counter counter, std::int64_t amount) = 0;
  // An addition that stops at `most`, which the service keeps, so that two devices that add at once never pass it
  // together; a balance stored above it comes down to it. What goes with it (`alongside`, such as the moment that the
  // next life counts from) is in the same write, so that a kill keeps all of it or none. Shown and queued like an
  // addition. For a counter kept in one place.
  virtual void AddUpTo(Counter counter, int amount, int most, Goods alongside) = 0;
  virtual void Reset(Counter counter) = 0;
  // The value as soon as it is known, then every change.
  virtual Observable<int> Watch(Counter counter) = 0;
  // The value once, as this device knows it; 0 while there is none.
  virtual Task<int> Read(Counter counter) = 0;
  // Spends `amount` if this device's copy of the balance holds it, and tells whether it did, online or offline, without
  // waiting for the service; the goods are queued before the take, so that no crash takes without giving. The service
  // checks the take again when it arrives: of two devices that spend what is there only once, the later is refused,
  // its balance stays as the service holds it, never below zero, and its goods stay given. Spends take turns.
  // `answered` then tells what the service made of the take: true where it took it, false where it refused it. It fails
  // where the take failed otherwise, or where this run of the game ends before the answer. A take that may be given
  // back names a `stamp`, a node of the player's own that stands only where the service stored the take. A spend for
  // something that may go while the balance is decided (an offer on a panel that may close) names `wanted`, asked just
  // before the take: where it answers false, nothing is taken and the spend tells false.
  virtual Task<bool> TrySpend(Counter counter, int amount, Goods goods = {},
                              CompletionSource<bool> answered = CompletionSource<bool>(),
                              std::optional<realtime::DbRef> stamp = std::nullopt,
                              std::function<bool()> wanted = {}) = 0;
  // Gives back what the take stamped `stamp` took, once, and only where the service stored that take: shown on this
  // device at once and queued like an addition, and refused by the service where it refused the take, whenever its
  // answer comes, also in a later run of the game. The balance is then as the service holds it.
  virtual void GiveBack(Counter counter, int amount, realtime::DbRef stamp) = 0;

  virtual void Raise(Peak peak, std::int64_t value) = 0;

  // Shown on this device at once, and queued like an addition. What goes with the level (`alongside`, such as the best
  // of the run that won it) is in the same write, so that a kill keeps both or neither; the service takes it whole,
  // whatever the level stood at.
  virtual void Raise(Level level, int value, Goods alongside = {}) = 0;
  // The level as soon as it is known, then every change; 0 while there is none.
  virtual Observable<int> Watch(Level level) = 0;
  // The level once, as this device knows it; nothing while none is stored.
  virtual Task<std::optional<int>> Read(Level level) = 0;
  // Shown on this device at once, and queued like an addition.
  virtual void MoveOn(Place place, int steps) = 0;
  // A won level: the level raised to `won` and the place moved on by one, in one write, shown and queued like the two
  // apart. The service refuses it whole where the level stood at `won` already: another device has recorded the same
  // win, and moved the place on for it. So one win moves the place on once, while two wins on two devices both count.
  // What the win gives besides (`alongside`, such as a step of a winning streak) goes in the same write, so that it is
  // given once for the level too.
  virtual void MoveOnForWin(Place place, Level level, int won, Goods alongside = {}) = 0;
  // A won level of a game without a place: the level raised to `won`, each of `counted` up by one and what the win
  // gives besides (`alongside`, such as the steps of its streaks), in one write, shown and queued like the writes
  // apart. The service refuses it whole where the level stood at `won` already: another device has recorded the same
  // win, and given what it gives. So the same level won on two devices counts once, while two levels won count two.
  virtual void RaiseForWin(Level level, int won, Goods alongside, std::vector<Counter> counted = {}) = 0;
  // Passing over entries: the place moved on to `value`, unless it stands there or further on already, where another
  // device has moved it on since this one read it. Shown and queued like an addition.
  virtual void Raise(Place place, int value) = 0;
  // Wrapping: the place put where the game's rule says, whatever it holds.
  virtual void Put(Place place, int value) = 0;
  // The place once, as this device knows it; 0 while none is stored.
  virtual Task<int> Read(Place place) = 0;
  // Keeps a finished combo if it is the player's highest: the service keeps the higher. Queued like an addition.
  virtual Task<> RaiseHighestCombo(int combo) = 0;
  // Points in the weekly event, in the week that `Now` falls in.
  virtual void AddWeeklyPoints(int points) = 0;
  // A won daily level's counts: each of `counted` up by one and `weeklyPoints` added as AddWeeklyPoints adds them, in
  // one write that notes the level won by its place and day. The service refuses it whole where the note stands so
  // already: another device of the account won the same level from the same place, and counted it. So one win counts
  // once, while a level of another day won from the same place, or a win from another place, counts. The win's `tiles`
  // move the record's place on in the same write, so that they are refused with it. Shown and queued at once, like the
  // writes apart; ends with whether the service took it.
  virtual Task<bool> CountDailyWin(DailyWin won, std::vector<Counter> counted, int weeklyPoints) = 0;
  // A finished classic game's score added to `Counter::ClassicScore` as Add adds it, in one write that notes the game's
  // id under this device's. The service refuses it where the note holds that id already: the game was counted, and a
  // kill before its end reached the save brought it back to end again. Two games, on one device or two, both count,
  // however the two devices' ends fall between. A game without an id is added as Add adds it. Shown and queued at once.
  virtual void CountClassicGame(const std::string& gameId, int score) = 0;
};

}  // namespace zembrel::social
