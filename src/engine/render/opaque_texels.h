#pragma once

#include <cstdint>
#include <vector>

#include "engine/assets/bitmap.h"

namespace zembrel {

// Where a picture's texels are all opaque, kept in blocks of 8 by 8 texels so that any rectangle is answered in four
// reads. On the safe side: a rectangle counts as opaque only when every block that it touches is.
class OpaqueTexels {
 public:
  OpaqueTexels() = default;
  explicit OpaqueTexels(const Bitmap& pixels);

  // Whether every texel of the area, clamped to the picture, has an alpha of 255. An empty picture has none.
  bool AllOpaque(PixelRect area) const;

 private:
  int blocksWide = 0;
  int blocksHigh = 0;
  // Of the blocks above and to the left of each corner, how many hold a texel that is not opaque.
  std::vector<uint32_t> clearBefore;
};

}  // namespace zembrel
