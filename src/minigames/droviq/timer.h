#pragma once

#include <cstdint>
#include <memory>

#include "engine/async/subscription.h"
#include "engine/core/date_time.h"
#include "minigames/droviq/events.h"

namespace zembrel::minigames::droviq {

// The level clock, and the player's lives and life-recovery start as the database has them. The game manager advances
// the clock every physics step while `elapse` is set; the game states start, stop and reset it.
class Timer {
 public:
  void Init();
  void Register();
  void Remove();
  void Clear();

  bool elapse = false;
  // Seconds elapsed in the level; below 0 after extra time early on.
  float CurrentLevelTime = 0;
  float LifeRecoveryCountDown = 0;

  int Life() const { return life; }
  std::int64_t LastLifeRecoveryTime() const { return lastLifeRecoveryTime; }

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
  Subscriptions watches;
};

}  // namespace zembrel::minigames::droviq
