#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"

namespace zembrel {

// A straight piece of a closed outline, in texels with y down.
struct OutlineSegment {
  Vec2 from;
  Vec2 to;
};

// The texels of a TextureKind::DistanceField for a shape filled by the non-zero rule. Contours may overlap.
std::vector<uint8_t> BuildDistanceField(std::span<const OutlineSegment> outline, int width, int height);

}  // namespace zembrel
