#pragma once

#include <cstdint>
#include <memory>

#include "engine/async/subscription.h"
#include "engine/core/date_time.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/life_clock.h"

namespace zembrel::minigames::droviq {

// The level clock, and the player's lives and life-recovery start as the database has them. The game manager advances
// the clock every physics step while `elapse` is set; the game states start, stop and reset it. With each step the life
// clock counts down to the next life, and gives the lives that it owes, also those earned while the game was closed.
class Timer {
 public:
  void Init();
  void Register();
  void Remove();
  void Clear();

  bool elapse = false;
  // Seconds elapsed in the level; below 0 after extra time early on.
  float CurrentLevelTime = 0;
  // Seconds until the next life; 0 at or above the most, and until the lives and their period are known.
  float LifeRecoveryCountDown = 0;

  int Life() const { return life; }
  std::int64_t LastLifeRecoveryTime() const { return lastLifeRecoveryTime; }
  // The service's limits once read, the defaults until then.
  const LifeClock::Limits& LifeLimits() const { return *limits; }

  // Counts down to the next life by the network's clock, and gives what the clock owes in one write of the lives and
  // the period's start.
  void TickLifeClock();

  // Whole days since 1970 of the end, less those of the start, each on the calendar of its own kind: two local times
  // an hour apart across the player's midnight are a day apart.
  static int IntervalDays(DateTime start, DateTime end);

 private:
  void OnGameStateChanged(const OnGameStateChangedEvemt& event);

  std::shared_ptr<IEventBus> eventBus;
  bool playing = false;
  bool frozen = false;
  std::int64_t lastLifeRecoveryTime = -1;
  int life = -1;
  bool lifeKnown = false;
  bool periodKnown = false;
  // Filled by the read of the service's limits, which may end after the timer is cleared.
  std::shared_ptr<LifeClock::Limits> limits = std::make_shared<LifeClock::Limits>();
  std::shared_ptr<bool> limitsKnown = std::make_shared<bool>(false);
  // The period's start that the last lives given were reckoned from: until the database shows another, they are on
  // their way, and nothing more is given for it.
  std::int64_t givenFrom = -1;
  Subscriptions watches;
};

}  // namespace zembrel::minigames::droviq
