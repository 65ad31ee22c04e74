/*
 * Pins the random draws to their seeds and checks their spread and edge cases.
 */
#include "engine/core/random.h"

#include <gmock/gmock.h>

#include <array>
#include <climits>
#include <vector>

namespace zembrel {
namespace {

// Daily levels are rebuilt from their seeds: if these change, every player's calendar changes.
TEST(Random, ASeedAlwaysGivesTheSameDraws) {
  Random random(1);
  random.NextBits();
  // Seeding again must wipe out the draw made before it.
  random.Seed(205141);
  std::vector<int> order = {0, 1, 2, 3, 4, 5, 6};
  random.Shuffle(order);
  EXPECT_THAT(order, testing::ElementsAre(1, 3, 4, 5, 6, 2, 0));
  EXPECT_EQ(random.Range(0, 1000), 550);
  EXPECT_EQ(random.Range(0.8f, 1.2f), 0.862616539f);
}

TEST(Random, FirstDrawsOfNeighbouringSeedsCoverTheRangeEvenly) {
  std::array<int, 5> counts{};
  // 5000 seeds over five values give about 1000 each, and a tenth either way is allowed.
  for (int seed = 0; seed < 5000; ++seed) {
    ++counts.at(Random(seed).Range(-2, 3) + 2);
  }
  EXPECT_THAT(counts, testing::Each(testing::AllOf(testing::Gt(900), testing::Lt(1100))));
}

TEST(Random, CopesWithEmptyReversedAndHugeRanges) {
  Random random(7);
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(4, 3), 4);
  // The width of this range does not fit in an int.
  EXPECT_LT(random.Range(INT_MIN, INT_MAX), INT_MAX);
  EXPECT_THROW(random.Pick(std::vector<int>()), std::out_of_range);
}

}  // namespace
}  // namespace zembrel
