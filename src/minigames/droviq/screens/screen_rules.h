#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "minigames/kit/screen_rules.h"

// What the game's screens show, worked out from plain values, so that each rule is written and tested once. The
// two-digit clock and the star meter's fills, which Pavlune shows too, are the kit's (`minigames/kit/screen_rules.h`).
namespace zembrel::minigames::droviq::ScreenRules {

// The countdown of the top bar: minutes without a leading zero, a colon and two-digit seconds ("1:05"). Fractions of a
// second are dropped, and neither hours nor a sign are shown.
std::string CountdownText(float remainingSeconds);
// The whole seconds that the countdown shows for `remainingSeconds`: equal counts give equal texts.
long long CountdownSeconds(float remainingSeconds);
// Stars earned, or at stake, for the share of time left: 3 from 0.6, 2 from 0.3, else 1.
int StarCount(float shareLeft);

// How long the home screen's level number takes to count up to the shown number.
float RollingSeconds(int targetValue);

// The win-streak bar of the booster choice, as a share of its track; -1 when the bar is full by another rule.
float StreakShare(int streak);

// Whether a day count stamped at `stampMillis` belongs to an earlier UTC day than `nowMillis`.
bool IsEarlierUtcDay(std::int64_t stampMillis, std::int64_t nowMillis);

// The pre-level ad buttons may show at most this many ads a UTC day.
inline constexpr int kDailyRewardAds = 3;

}  // namespace zembrel::minigames::droviq::ScreenRules
