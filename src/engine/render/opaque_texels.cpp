/*
 * Answers whether a rectangle of a picture is opaque from a table of running sums: the constructor
 * marks blocks holding a texel with alpha below 255 and adds the marks up, and AllOpaque combines
 * four sums.
 */
#include "engine/render/opaque_texels.h"

#include <algorithm>

namespace zembrel {
namespace {

constexpr int kBlock = 8;

}  // namespace

OpaqueTexels::OpaqueTexels(const Bitmap& pixels)
    : blocksWide((pixels.width + kBlock - 1) / kBlock),
      blocksHigh((pixels.height + kBlock - 1) / kBlock),
      clearBefore(static_cast<size_t>(blocksWide + 1) * (blocksHigh + 1)) {
  std::vector<uint8_t> clear(static_cast<size_t>(blocksWide) * blocksHigh);
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      if (pixels.At(x, y).a != 255) clear[static_cast<size_t>(y / kBlock) * blocksWide + x / kBlock] = 1;
    }
  }
  const auto at = [&](int x, int y) -> uint32_t& { return clearBefore[static_cast<size_t>(y) * (blocksWide + 1) + x]; };
  for (int y = 0; y < blocksHigh; ++y) {
    for (int x = 0; x < blocksWide; ++x) {
      // Row 0 and column 0 stay zero, so blocks at the edge need no special case.
      at(x + 1, y + 1) = clear[static_cast<size_t>(y) * blocksWide + x] + at(x, y + 1) + at(x + 1, y) - at(x, y);
    }
  }
}

bool OpaqueTexels::AllOpaque(PixelRect area) const {
  if (blocksWide == 0 || blocksHigh == 0) return false;
  const int lastX = blocksWide * kBlock - 1;
  const int lastY = blocksHigh * kBlock - 1;
  const int x0 = std::clamp(area.x, 0, lastX) / kBlock;
  const int y0 = std::clamp(area.y, 0, lastY) / kBlock;
  // One past the last block touched: x 5 and width 10 end at texel 14, giving blocks 0 up to 2.
  const int x1 = std::clamp(area.x + area.width - 1, 0, lastX) / kBlock + 1;
  const int y1 = std::clamp(area.y + area.height - 1, 0, lastY) / kBlock + 1;
  const auto at = [&](int x, int y) { return clearBefore[static_cast<size_t>(y) * (blocksWide + 1) + x]; };
  // The unsigned differences may wrap midway, but the total comes out right.
  return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) == 0;
}

}  // namespace zembrel
