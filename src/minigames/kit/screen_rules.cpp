/*
 * Turns a time into clock text and a share into three star fills, keeping no state.
 */
#include "minigames/kit/screen_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zembrel::minigames {
namespace {

constexpr float kThirdStar = 0.66f;
constexpr float kSecondStar = 0.33f;

}  // namespace

std::string MinutesSecondsText(double seconds) {
  // 3672.9 seconds become 3672, which is 61 minutes and 12 seconds, shown as "01:12".
  const auto total = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  return fmt::format("{:02}:{:02}", total / 60 % 60, total % 60);
}

std::array<float, 3> StarFills(float v) {
  if (v >= 1) return {1, 1, 1};
  // A share of 0.83 fills the third star by 0.17 / 0.34, which is half.
  if (v > kThirdStar) return {1, 1, (v - kThirdStar) / (1 - kThirdStar)};
  if (v > kSecondStar) return {1, (v - kSecondStar) / kSecondStar, 0};
  return {v / kSecondStar, 0, 0};
}

}  // namespace zembrel::minigames
