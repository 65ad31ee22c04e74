/*
 * Checks the arithmetic behind the screens' clocks, stars, level counter, streaks and daily ad
 * count with plain numbers, so no engine or panel is started. The tests share no state and can run
 * in any order. Most walk a table and stream the input into the failure message, which tells which
 * row broke.
 */
#include "minigames/droviq/screens/screen_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "shell/streak_look.h"

namespace zembrel::minigames::droviq {
namespace {

using namespace ScreenRules;
using testing::FloatNear;
using testing::Pointwise;

// 3725 seconds are 62:05, shown as 2:05 once the hour is dropped. Below zero the two clocks part:
// the countdown shows the magnitude, the other stops at zero.
TEST(DroviqScreenRules, ClocksDropFractionsAndHoursAndShowNoSign) {
  const struct {
    float seconds;
    std::string countdown;
    std::string minutesSeconds;
  } cases[] = {
      {65.4f, "1:05", "01:05"}, {59.99f, "0:59", "00:59"}, {0, "0:00", "00:00"},
      {-7.5f, "0:07", "00:00"}, {3725, "2:05", "02:05"},   {600, "10:00", "10:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountdownText(c.seconds), c.countdown) << c.seconds;
    EXPECT_EQ(MinutesSecondsText(c.seconds), c.minutesSeconds) << c.seconds;
  }
}

TEST(DroviqScreenRules, TheMeterEmptiesFromTheThirdStarWhileAwardsUseTheirOwnThresholds) {
  const struct {
    float share;
    std::array<float, 3> fills;
    int stars;
  } cases[] = {
      {1.2f, {1, 1, 1}, 3},      {0.83f, {1, 1, 0.5f}, 3},   {0.66f, {1, 1, 0}, 3},
      {0.6f, {1, 0.818f, 0}, 3}, {0.5f, {1, 0.515f, 0}, 2},  {0.33f, {1, 0, 0}, 2},
      {0.3f, {0.909f, 0, 0}, 2}, {0.29f, {0.879f, 0, 0}, 1}, {-0.1f, {-0.303f, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(StarFills(c.share), Pointwise(FloatNear(0.002f), c.fills)) << c.share;
    EXPECT_EQ(StarCount(c.share), c.stars) << c.share;
  }
}

TEST(DroviqScreenRules, TheLevelCountsUpFasterForSmallNumbers) {
  const std::pair<int, float> cases[] = {{1, 0.01f}, {2, 0.2f}, {9, 0.2f}, {10, 0.7f}, {99, 0.7f}, {121, 1.1f}};
  for (const auto& [target, seconds] : cases) EXPECT_FLOAT_EQ(RollingSeconds(target), seconds) << target;
}

TEST(DroviqScreenRules, EveryFiveWinsAreATierAndTheLastTierHoldsAnyLongerStreak) {
  const struct {
    int streak;
    int index;
    float fill;
    bool hasStreak;
  } cases[] = {
      {-3, 0, 0, false},  {0, 0, 0, false},     {1, 1, 0.2f, true},    {5, 1, 0.95f, true},
      {6, 2, 0.2f, true}, {10, 2, 0.95f, true}, {100, 4, 0.95f, true}, {21, 4, 0.95f, true},
  };
  for (const auto& c : cases) {
    // With tiers of five, a streak of 5 ends tier 1 at 0.95 and 6 begins tier 2 at 0.2; from 21
    // on, tier 4 stays at 0.95.
    const shell::StreakLook look = shell::StreakLookFor(c.streak, 5);
    EXPECT_EQ(look.index, c.index) << c.streak;
    EXPECT_FLOAT_EQ(look.fill, c.fill) << c.streak;
    EXPECT_EQ(look.lit, c.hasStreak) << c.streak;
  }
}

TEST(DroviqScreenRules, TheStreakBarFillsInThirdsAndAStreakBeyondThreeFillsIt) {
  EXPECT_FLOAT_EQ(StreakShare(0), 0);
  EXPECT_FLOAT_EQ(StreakShare(2), 2.0f / 3);
  EXPECT_FLOAT_EQ(StreakShare(3), 1);
  // Beyond three the share is negative, so a caller can't use it as a plain fraction.
  EXPECT_LT(StreakShare(5), 0);
}

TEST(DroviqScreenRules, TheDailyAdCountStartsAgainOnAnotherUtcDayWhateverTheHour) {
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  const std::int64_t monday = 20514 * kDay;  // 2026-03-02 00:00 UTC
  EXPECT_FALSE(IsEarlierUtcDay(monday, monday + kDay - 1));
  EXPECT_TRUE(IsEarlierUtcDay(monday - 1, monday));
  EXPECT_TRUE(IsEarlierUtcDay(0, monday));
  EXPECT_FALSE(IsEarlierUtcDay(monday + 5, monday));
  // Days must round down: division toward zero would put -1 and 0 on the same day.
  EXPECT_TRUE(IsEarlierUtcDay(-1, 0));
  // A damaged record's stamp at either end of its range.
  constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
  EXPECT_TRUE(IsEarlierUtcDay(kEarliest, monday));
  EXPECT_FALSE(IsEarlierUtcDay(kEarliest, kEarliest + 1));
  EXPECT_FALSE(IsEarlierUtcDay(std::numeric_limits<std::int64_t>::max(), monday));
}

}  // namespace
}  // namespace zembrel::minigames::droviq
