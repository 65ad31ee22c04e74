/*
 * Checks two pure functions, the clock's text and the star meter's fills, against tables of inputs
 * that include the edges and values out of range.
 */
#include "minigames/kit/screen_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zembrel::minigames {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

// Fractions are cut, not rounded, and whole hours drop out: 3725 seconds are 62 minutes and 5
// seconds, shown as 02:05.
TEST(KitScreenRules, TheClockShowsTwoDigitMinutesAndSecondsWithoutHoursOrSign) {
  const std::pair<double, const char*> cases[] = {{0, "00:00"},   {75, "01:15"},   {179, "02:59"}, {179.99, "02:59"},
                                                  {180, "03:00"}, {3725, "02:05"}, {-3, "00:00"},  {-0.5, "00:00"}};
  for (const auto& [seconds, shown] : cases) EXPECT_EQ(MinutesSecondsText(seconds), shown) << seconds;
}

// Each star fills over its own stretch: 0.2 is 0.606 of the first star's 0.33. Above 1 the fills
// stay at 1.
TEST(KitScreenRules, TheStarMeterEmptiesTheThirdStarFirstAtItsOwnThresholds) {
  struct Case {
    float value;
    float first, second, third;
  };
  const Case cases[] = {{1, 1, 1, 1},     {120.f / 180, 1, 1, 0.02f}, {0.66f, 1, 1, 0}, {60.f / 180, 1, 0.01f, 0},
                        {0.33f, 1, 0, 0}, {0.2f, 0.606f, 0, 0},       {0, 0, 0, 0},     {1.3f, 1, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_THAT(StarFills(c.value),
                ElementsAre(FloatNear(c.first, 0.005f), FloatNear(c.second, 0.005f), FloatNear(c.third, 0.005f)))
        << c.value;
  }
}

}  // namespace
}  // namespace zembrel::minigames
