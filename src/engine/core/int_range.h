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

}  // namespace zembrel
