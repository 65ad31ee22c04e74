#pragma once

#include <algorithm>
#include <vector>

namespace zembrel {

// `percent` is below 100, and there is at least one value.
template <class T>
double Percentile(std::vector<T> values, int percent) {
  std::ranges::sort(values);
  return values[values.size() * percent / 100];
}

}  // namespace zembrel
