#pragma once

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace zembrel {

// A reseedable generator (PCG32) with its own distributions. A seed gives the same draws on every machine and with
// every standard library; daily levels depend on that, so the arithmetic here must never change.
class Random {
 public:
  explicit Random(std::int64_t seed = 0) { Seed(seed); }

  void Seed(std::int64_t seed);
  // How many times it has been seeded, so that whoever seeded it can tell whether another has since.
  std::uint64_t Seeds() const { return seeds; }

  // An integer in [min, max), or min when the two are equal. With max < min the range is (max, min].
  int Range(int min, int max);
  // A float in [min, max], both ends included.
  float Range(float min, float max);
  // A float in [0, 1], both ends included.
  float Value();
  // A double in [0, 1).
  double NextDouble();
  std::uint32_t NextBits();

  // An index into something of `count` elements; 0 when it is empty.
  int Index(std::size_t count) { return Range(0, static_cast<int>(count)); }

  // Throws std::out_of_range when there is nothing to pick.
  template <class List>
  const auto& Pick(const List& list) {
    if (std::empty(list)) {
      throw std::out_of_range("cannot pick from an empty list");
    }
    return list[Index(std::size(list))];
  }

  // From the end: with n elements left, the last of them swaps with the one at a draw in [0, n).
  template <class List>
  void Shuffle(List& list) {
    using std::swap;
    for (auto left = std::size(list); left >= 2; --left) {
      swap(list[Index(left)], list[left - 1]);
    }
  }

 private:
  std::uint32_t Below(std::uint32_t bound);

  std::uint64_t state = 0;
  std::uint64_t seeds = 0;
};

// A seed that differs from run to run.
std::int64_t SeedFromEntropy();

}  // namespace zembrel
