#pragma once

#include <array>
#include <vector>

#include "engine/assets/bitmap.h"
#include "engine/core/math.h"

namespace zembrel {

class Texture;

inline Rgba8 ToRgba8(Color color) {
  const auto byte = [](float channel) { return static_cast<uint8_t>(Clamp01(channel) * 255 + 0.5f); };
  return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

inline constexpr Rgba8 kOpaqueWhite{255, 255, 255, 255};

struct MeshVertex {
  Vec2 position{0};
  Vec2 uv{0};
  Rgba8 color = kOpaqueWhite;  // straight alpha
};

// Four corners in order around the shape. A triangle repeats its last corner.
struct Quad {
  // Corners start at the bottom left and go clockwise.
  static Quad FromRect(const Rect& rect, const Texture* texture = nullptr, Vec2 uvMin = {}, Vec2 uvMax = {}) {
    const Vec2 max = rect.Max();
    return {.corners = {{{rect.min, uvMin},
                         {{rect.min.x, max.y}, {uvMin.x, uvMax.y}},
                         {max, uvMax},
                         {{max.x, rect.min.y}, {uvMax.x, uvMin.y}}}},
            .texture = texture};
  }

  void SetColor(Rgba8 color) {
    for (MeshVertex& corner : corners) corner.color = color;
  }

  std::array<MeshVertex, 4> corners;
  const Texture* texture = nullptr;  // none draws the plain colour; whoever builds the mesh keeps it alive
  bool keepsHue = false;             // only the alpha of a tint applies: outlines, shadows, emoji
  float grow = 0;                    // distance fields: texels by which the shape is fattened
  float blur = 0;                    // distance fields: texels over which the edge fades
};

using Mesh = std::vector<Quad>;

// A map of the plane that keeps straight lines straight: what an orthographic camera makes of a flat object.
struct Affine {
  static Affine FromMatrix(const Mat4& m) { return {Vec2(m[0]), Vec2(m[1]), Vec2(m[3])}; }

  Vec2 operator()(Vec2 p) const {
    return {origin.x + xAxis.x * p.x + yAxis.x * p.y, origin.y + xAxis.y * p.x + yAxis.y * p.y};
  }
  // The map that applies `inner` first.
  Affine operator*(const Affine& inner) const {
    return {xAxis * inner.xAxis.x + yAxis * inner.xAxis.y, xAxis * inner.yAxis.x + yAxis * inner.yAxis.y,
            (*this)(inner.origin)};
  }
  // None when the plane is squashed to a line.
  std::optional<Affine> Inverse() const {
    const float determinant = xAxis.x * yAxis.y - xAxis.y * yAxis.x;
    if (std::abs(determinant) < 1e-12f) return std::nullopt;
    Affine inverse{Vec2(yAxis.y, -xAxis.y) / determinant, Vec2(-yAxis.x, xAxis.x) / determinant};
    inverse.origin = -inverse(origin);
    return inverse;
  }
  // The smallest upright rectangle around the mapped one.
  Rect Bounds(const Rect& rect) const {
    const Vec2 size = glm::abs(xAxis * rect.size.x) + glm::abs(yAxis * rect.size.y);
    return {(*this)(rect.Center()) - size * 0.5f, size};
  }

  Vec2 xAxis{1, 0};
  Vec2 yAxis{0, 1};
  Vec2 origin{0, 0};
};

}  // namespace zembrel
