#include "minigames/droviq/life_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/int_range.h"

namespace zembrel::minigames::droviq::LifeClock {

Limits LimitsOf(int mostLives, float recoveryMinutes) {
  Limits limits;
  if (mostLives >= 1) limits.mostLives = mostLives;
  // Up to a year, which keeps every sum of periods below in range.
  constexpr double kMostMinutes = 366.0 * 24 * 60;
  if (std::isfinite(recoveryMinutes) && recoveryMinutes * 60.0 >= 1.0) {
    limits.periodMillis = static_cast<std::int64_t>(std::min<double>(recoveryMinutes, kMostMinutes) * 60'000.0);
  }
  return limits;
}

Recovery Recover(int lives, std::int64_t periodStart, std::int64_t now, const Limits& limits) {
  if (lives >= limits.mostLives || limits.periodMillis <= 0) return {.earned = 0, .periodStart = periodStart};
  std::int64_t elapsed = 0;
  // A start far in the past (a damaged record) has given every life long ago.
  if (__builtin_sub_overflow(now, periodStart, &elapsed)) elapsed = std::numeric_limits<std::int64_t>::max();
  elapsed = std::max<std::int64_t>(elapsed, 0);
  const std::int64_t periods = elapsed / limits.periodMillis;
  const std::int64_t room = std::int64_t{limits.mostLives} - lives;
  if (periods >= room) return {.earned = ClampToInt(room), .periodStart = now};
  const std::int64_t start = now - elapsed + periods * limits.periodMillis;
  const std::int64_t left = limits.periodMillis - elapsed % limits.periodMillis;
  return {.earned = static_cast<int>(periods), .periodStart = start, .countDown = static_cast<float>(left) / 1000.0f};
}

}  // namespace zembrel::minigames::droviq::LifeClock
