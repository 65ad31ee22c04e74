#pragma once

#include <cstdint>

// How lives come back with time: one each recovery period, counted from the moment that the current period began, and
// never past the most. The operator may set both in the service's limits (env/maxLives, env/lifeRecoveryMinutes); a
// missing or unusable one is the default here.
namespace zembrel::minigames::droviq::LifeClock {

inline constexpr int kMostLives = 5;
inline constexpr int kRecoveryMinutes = 30;

struct Limits {
  int mostLives = kMostLives;
  std::int64_t periodMillis = std::int64_t{kRecoveryMinutes} * 60'000;
};

// Limits as the service stores them: a count below one, or a period under a second, takes the default.
Limits LimitsOf(int mostLives, float recoveryMinutes);

// What the clock owes at `now` (Unix milliseconds) a player who holds `lives`, his current period having begun at
// `periodStart`.
struct Recovery {
  // Lives to add now; the most is never passed.
  int earned = 0;
  // Where the current period begins once they are added: moved on by the periods used, or to `now` where the lives
  // reach the most, so that no time counts towards a life while they are full.
  std::int64_t periodStart = 0;
  // Seconds until the next life after them; 0 at or above the most.
  float countDown = 0;
};

// A period that begins later than `now` (another device's clock a little ahead) counts as beginning now.
Recovery Recover(int lives, std::int64_t periodStart, std::int64_t now, const Limits& limits);

}  // namespace zembrel::minigames::droviq::LifeClock
