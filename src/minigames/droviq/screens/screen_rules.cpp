/*
 * Turns plain numbers into what the screens show: clock text, stars, a rolling time, a bar's fill
 * and a change of day, with no state kept between calls.
 */
#include "minigames/droviq/screens/screen_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zembrel::minigames::droviq::ScreenRules {
namespace {

constexpr float kThreeStarShare = 0.6f;
constexpr float kTwoStarShare = 0.3f;
constexpr int kStreakSteps = 3;
constexpr std::int64_t kMillisPerDay = 24LL * 60 * 60 * 1000;

// Floors towards minus infinity, so that a stamp before 1970 still has its own day, down to the earliest a record
// can hold.
std::int64_t UtcDay(std::int64_t millis) {
  // Adding 1 before negating keeps the lowest 64-bit value from overflowing: -1 gives day -1, and
  // so does -86400000, while -86400001 gives -2.
  return millis >= 0 ? millis / kMillisPerDay : -(-(millis + 1) / kMillisPerDay) - 1;
}

}  // namespace

long long CountdownSeconds(float remainingSeconds) {
  return static_cast<long long>(std::abs(std::trunc(remainingSeconds)));
}

std::string CountdownText(float remainingSeconds) {
  const long long total = CountdownSeconds(remainingSeconds);
  // Hours wrap away: 3665 seconds show as 1:05.
  return fmt::format("{}:{:02}", total / 60 % 60, total % 60);
}

int StarCount(float shareLeft) {
  if (shareLeft >= kThreeStarShare) return 3;
  if (shareLeft >= kTwoStarShare) return 2;
  return 1;
}

float RollingSeconds(int targetValue) {
  if (targetValue <= 1) return 0.01f;
  if (targetValue < 10) return 0.2f;
  if (targetValue < 100) return 0.7f;
  return 1.1f;
}

float StreakShare(int streak) {
  // A streak of 3 still fills the bar with 1.0; -1 starts at 4.
  if (streak > kStreakSteps) return -1;
  return static_cast<float>(std::max(streak, 0)) / kStreakSteps;
}

bool IsEarlierUtcDay(std::int64_t stampMillis, std::int64_t nowMillis) {
  return UtcDay(stampMillis) < UtcDay(nowMillis);
}

}  // namespace zembrel::minigames::droviq::ScreenRules
