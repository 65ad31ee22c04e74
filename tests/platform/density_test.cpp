#include "platform/density.h"

#include <gtest/gtest.h>

namespace zembrel::platform {
namespace {

TEST(Density, ADensityIndependentPixelIsASixtiethOfAnInchAtAnyDensity) {
  const std::tuple<float, float, float> cases[] = {
      // dp, dots per inch, pixels
      {50, 320, 100}, {50, 160, 50}, {50, 120, 37.5f}, {0, 480, 0}, {-8, 240, -12},
  };
  for (const auto& [dp, dpi, pixels] : cases) EXPECT_FLOAT_EQ(Dp2Pixel(dp, dpi), pixels) << dp << " at " << dpi;
  // The desktop counts as a phone of 1080 pixels across.
  EXPECT_FLOAT_EQ(Dp2Pixel(50), 150);
}

}  // namespace
}  // namespace zembrel::platform
