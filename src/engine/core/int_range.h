#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zembrel {

// `value` brought into the int range: a count worked out in 64 bits that would pass an int's end stops there.
constexpr int ClampToInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// `a` + `b`, stopping at the ends of the int range: a level, score or count stored at its end goes no further.
constexpr int SaturatedSum(int a, int b) { return ClampToInt(std::int64_t{a} + b); }

// `value` cut toward zero, stopping at the ends of the 64-bit range; what is no number gives 0.
constexpr std::int64_t TruncateToInt64(double value) {
  // 2^63, exact as a double: the first whole number past the range's top, and the negative of its bottom.
  constexpr double kPastTop = 9'223'372'036'854'775'808.0;
  if (value != value) return 0;
  if (value >= kPastTop) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kPastTop) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace zembrel
