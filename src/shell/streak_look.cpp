/*
 * Turns a winning streak and a badge's number of looks into what the badge shows, keeping no
 * state.
 */
#include "shell/streak_look.h"

#include <algorithm>

namespace zembrel::shell {
namespace {

constexpr int kWinsPerTier = 5;
constexpr int kLongestSteppedStreak = 25;
constexpr float kAlmostFull = 0.95f;

}  // namespace

StreakLook StreakLookFor(int streak, int tierCount) {
  if (streak <= 0) return {};
  // Wins 1 to 5 are tier 1; a streak of 7 is tier 2, step 2, fill 0.4.
  const int tier = (streak - 1) / kWinsPerTier + 1;
  const int step = streak % kWinsPerTier;
  const bool pastLastLook = tier >= tierCount;
  return {.index = pastLastLook ? std::max(tierCount - 1, 0) : tier,
          .lit = true,
          .fill = pastLastLook || step == 0 ? kAlmostFull : static_cast<float>(step) / kWinsPerTier,
          .effect = streak > kLongestSteppedStreak ? kWinsPerTier - 1 : (streak - 1) % kWinsPerTier,
          .count = streak};
}

}  // namespace zembrel::shell
