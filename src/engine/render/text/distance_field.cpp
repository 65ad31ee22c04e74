/*
 * Turns a closed outline into one byte for each texel, which tells how far the texel's centre is
 * from the nearest edge and on which side. Squared distances are lowered first, segment by
 * segment, within reach of each. A sweep along each row then sums the winding and gives the
 * distance its sign. CrossingAt serves both the sweep and the test that drops segments buried in
 * ink.
 */
#include "engine/render/text/distance_field.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/texture.h"

namespace zembrel {
namespace {

constexpr float kReach = kDistanceFieldReach;

struct Crossing {
  float x;
  int direction;
};

std::optional<Crossing> CrossingAt(const OutlineSegment& segment, float y) {
  const auto [from, to] = segment;
  // An end exactly at `y` counts as above, so a contour passing through a corner there is counted
  // once, not twice. Level segments return here too, which keeps the division below from dividing
  // by zero.
  if ((from.y <= y) == (to.y <= y)) return std::nullopt;
  return Crossing{from.x + (y - from.y) / (to.y - from.y) * (to.x - from.x), to.y > from.y ? 1 : -1};
}

bool IsInside(std::span<const OutlineSegment> outline, Vec2 point) {
  int winding = 0;
  for (const OutlineSegment& segment : outline) {
    const auto crossing = CrossingAt(segment, point.y);
    if (crossing && crossing->x < point.x) winding += crossing->direction;
  }
  return winding != 0;
}

// Where contours overlap, a segment with ink on both sides is no edge and would show as a seam.
bool IsEdge(std::span<const OutlineSegment> outline, const OutlineSegment& segment) {
  constexpr float kProbe = 0.05f;
  const Vec2 along = glm::normalize(segment.to - segment.from);
  const Vec2 aside = Vec2(-along.y, along.x) * kProbe;
  const Vec2 middle = (segment.from + segment.to) / 2.0f;
  return !IsInside(outline, middle + aside) || !IsInside(outline, middle - aside);
}

void LowerSquaredDistances(const OutlineSegment& segment, int width, int height, float* distances) {
  const auto [from, to] = segment;
  const int left = std::max(0, static_cast<int>(std::min(from.x, to.x) - kReach));
  const int right = std::min(width - 1, static_cast<int>(std::max(from.x, to.x) + kReach));
  const int top = std::max(0, static_cast<int>(std::min(from.y, to.y) - kReach));
  const int bottom = std::min(height - 1, static_cast<int>(std::max(from.y, to.y) + kReach));
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  // Needs a segment of some length. BuildDistanceField skips those whose ends coincide.
  const float inverseLength = 1 / (dx * dx + dy * dy);
  for (int y = top; y <= bottom; ++y) {
    float* row = distances + y * width;
    const float py = y + 0.5f - from.y;
    for (int x = left; x <= right; ++x) {
      const float px = x + 0.5f - from.x;
      const float t = std::clamp((px * dx + py * dy) * inverseLength, 0.0f, 1.0f);
      // Distances stay squared here, so the root is taken once for each texel at the end.
      row[x] = std::min(row[x], (px - t * dx) * (px - t * dx) + (py - t * dy) * (py - t * dy));
    }
  }
}

}  // namespace

std::vector<uint8_t> BuildDistanceField(std::span<const OutlineSegment> outline, int width, int height) {
  // Starting at the full reach means that a texel far from every edge ends at 0 or 255.
  std::vector<float> distances(static_cast<size_t>(width) * height, kReach * kReach);
  for (const OutlineSegment& segment : outline) {
    if (segment.from != segment.to && IsEdge(outline, segment)) {
      LowerSquaredDistances(segment, width, height, distances.data());
    }
  }

  std::vector<uint8_t> texels(distances.size());
  // The extra entry takes crossings to the right of the last centre, which the sweep never reads.
  std::vector<int> windingSteps(width + 1);
  for (int y = 0; y < height; ++y) {
    std::ranges::fill(windingSteps, 0);
    for (const OutlineSegment& segment : outline) {
      if (const auto crossing = CrossingAt(segment, y + 0.5f)) {
        // A crossing counts from the first texel whose centre is not left of it: at 2.7, ceil(2.2)
        // gives texel 3, with its centre at 3.5. One left of the picture goes to entry 0 and so
        // counts for the whole row.
        windingSteps[std::clamp(static_cast<int>(std::ceil(crossing->x - 0.5f)), 0, width)] += crossing->direction;
      }
    }
    int winding = 0;
    for (int x = 0; x < width; ++x) {
      winding += windingSteps[x];
      const float distance = std::sqrt(distances[y * width + x]) * (winding != 0 ? 1 : -1);
      // The edge itself is 128. At full reach the inside comes to 255.5, which is clamped to 255,
      // and the outside to 0.5, which is cut to 0.
      texels[y * width + x] = static_cast<uint8_t>(std::clamp(128 + 127.5f * distance / kReach, 0.0f, 255.0f));
    }
  }
  return texels;
}

}  // namespace zembrel
