#include "engine/render/opaque_texels.h"

#include <gtest/gtest.h>

namespace zembrel {
namespace {

// A picture of 20 by 12 texels, not whole blocks, opaque but for one texel in the middle and one at its last corner.
TEST(OpaqueTexelsTest, AnAreaIsOpaqueOnlyWhereNoBlockItTouchesHoldsAClearTexelClampedToThePicture) {
  Bitmap pixels(20, 12);
  std::ranges::fill(pixels.pixels, Rgba8{10, 20, 30, 255});
  pixels.At(9, 5).a = 254;
  pixels.At(19, 11) = {};
  const OpaqueTexels opaque(pixels);
  struct Case {
    PixelRect area;
    bool opaque;
  };
  const Case cases[]{
      {{0, 0, 8, 8}, true},      // the first block
      {{0, 0, 9, 8}, false},     // reaches the block of (9, 5)
      {{0, 0, 8, 9}, true},      // the block below the first holds neither
      {{8, 0, 8, 8}, false},     // the block of (9, 5), not the texel itself
      {{-5, -5, 10, 10}, true},  // clamped to the picture's edge
      {{-40, 8, 10, 4}, true},   // wholly beside the picture: its edge texels
      {{16, 0, 4, 8}, true},     // the last column of blocks, above the clear corner
      {{16, 8, 2, 2}, false},    // the last, partial block
      {{30, 30, 5, 5}, false},   // beyond the clear corner, which clamping reaches
      {{0, 0, 20, 12}, false},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(opaque.AllOpaque(each.area), each.opaque)
        << each.area.x << ", " << each.area.y << ", " << each.area.width << " by " << each.area.height;
  }
  EXPECT_FALSE(OpaqueTexels().AllOpaque({0, 0, 1, 1}));
}

}  // namespace
}  // namespace zembrel
