#include "shell/streak_look.h"

#include <gtest/gtest.h>

#include <climits>

namespace zembrel::shell {
namespace {

// The cases where the host's badge (six looks) and the games' badges (five or six) could part: a tier's end, the step
// after it, the last look and past it, a badge with a single look or none, and counts at both ends of an int.
TEST(StreakLook, ATierEveryFiveWinsCappedAtTheLastLookAndAlmostFullAtEachEnd) {
  const struct {
    int streak;
    int looks;
    StreakLook look;
  } cases[] = {
      {INT_MIN, 6, {}},
      {-1, 6, {}},
      {0, 6, {}},
      {0, 0, {}},
      {1, 6, {.index = 1, .lit = true, .fill = 0.2f, .effect = 0, .count = 1}},
      {4, 6, {.index = 1, .lit = true, .fill = 0.8f, .effect = 3, .count = 4}},
      {5, 6, {.index = 1, .lit = true, .fill = 0.95f, .effect = 4, .count = 5}},
      {6, 6, {.index = 2, .lit = true, .fill = 0.2f, .effect = 0, .count = 6}},
      {10, 6, {.index = 2, .lit = true, .fill = 0.95f, .effect = 4, .count = 10}},
      {23, 6, {.index = 5, .lit = true, .fill = 0.6f, .effect = 2, .count = 23}},
      {25, 6, {.index = 5, .lit = true, .fill = 0.95f, .effect = 4, .count = 25}},
      {26, 6, {.index = 5, .lit = true, .fill = 0.95f, .effect = 4, .count = 26}},
      {27, 6, {.index = 5, .lit = true, .fill = 0.95f, .effect = 4, .count = 27}},
      {21, 5, {.index = 4, .lit = true, .fill = 0.95f, .effect = 0, .count = 21}},
      {19, 5, {.index = 4, .lit = true, .fill = 0.8f, .effect = 3, .count = 19}},
      {3, 1, {.index = 0, .lit = true, .fill = 0.95f, .effect = 2, .count = 3}},
      {3, 0, {.index = 0, .lit = true, .fill = 0.95f, .effect = 2, .count = 3}},
      {INT_MAX, 6, {.index = 5, .lit = true, .fill = 0.95f, .effect = 4, .count = INT_MAX}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreakLookFor(c.streak, c.looks), c.look) << c.streak << " with " << c.looks << " looks";
  }
}

}  // namespace
}  // namespace zembrel::shell
