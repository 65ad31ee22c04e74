/*
 * Draws integers and floats from one 64-bit state, which each NextBits call steps once. The
 * distributions take their bits from there, so how many draws they make, and in which order, is
 * part of what a seed gives.
 */
#include "engine/core/random.h"

#include <algorithm>
#include <bit>
#include <random>

namespace zembrel {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

// Spreads neighbouring seeds (consecutive days, consecutive levels) over the whole state space.
std::uint64_t Scatter(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

}  // namespace

void Random::Seed(std::int64_t seed) {
  // Without scattering, seeds 1 and 2 would start from neighbouring states.
  state = Scatter(static_cast<std::uint64_t>(seed));
  ++seeds;
}

std::uint32_t Random::NextBits() {
  const std::uint64_t old = state;
  state = old * kMultiplier + kIncrement;
  const auto mixed = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  // The top five bits of the old state choose the rotation, 0 to 31.
  return std::rotr(mixed, static_cast<int>(old >> 59));
}

std::uint32_t Random::Below(std::uint32_t bound) {
  // Draws under this threshold would favour the low results.
  const std::uint32_t threshold = (0U - bound) % bound;
  std::uint32_t bits = NextBits();
  // For a bound of 6 the threshold is 4: dropping draws 0 to 3 leaves 4294967292 values, a
  // multiple of 6. A bound of 0 would divide by zero, so Range returns early when its ends are
  // equal.
  while (bits < threshold) {
    bits = NextBits();
  }
  return bits % bound;
}

int Random::Range(int min, int max) {
  if (min == max) {
    return min;
  }
  // In 64 bits, since the span between two ints can exceed an int. Range(5, 2) has span -3 and
  // steps 0 to 2, giving 5, 4 or 3.
  const std::int64_t span = static_cast<std::int64_t>(max) - min;
  const std::int64_t step = Below(static_cast<std::uint32_t>(span > 0 ? span : -span));
  return static_cast<int>(span > 0 ? min + step : min - step);
}

float Random::Value() {
  constexpr std::uint32_t kLargest = (1U << 24) - 1;
  // 24 bits fit a float exactly, and dividing by the largest of them lets 1 come up.
  return static_cast<float>(NextBits() >> 8) / static_cast<float>(kLargest);
}

float Random::Range(float min, float max) {
  // Two statements, so that no compiler fuses them into one differently rounded operation.
  const float offset = (max - min) * Value();
  const float drawn = min + offset;
  // Rounding in the sum can step past an end.
  return std::clamp(drawn, std::min(min, max), std::max(min, max));
}

double Random::NextDouble() {
  const std::uint64_t high = NextBits();
  const std::uint64_t low = NextBits();
  // Keeps 53 bits, as many as a double holds exactly, so the result stays below 1.
  return static_cast<double>((high << 32 | low) >> 11) * 0x1p-53;
}

std::int64_t SeedFromEntropy() {
  std::random_device device;
  const std::uint64_t high = device();
  return static_cast<std::int64_t>(high << 32 | device());
}

}  // namespace zembrel
