#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/assets/bitmap.h"
#include "engine/core/math.h"

namespace zembrel {

struct LitVertex {
  Vec3 position{0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0};
  Rgba8 color{255, 255, 255, 255};  // straight alpha
};

// The box around a set of points; empty until a point is added.
struct Box3 {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{std::numeric_limits<float>::lowest()};

  bool IsEmpty() const { return min.x > max.x; }
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return IsEmpty() ? Vec3(0) : max - min; }
  void Add(Vec3 point) {
    min = glm::min(min, point);
    max = glm::max(max, point);
  }
  // The box around this one after `transform`.
  Box3 Transformed(const Mat4& transform) const;

  bool operator==(const Box3&) const = default;
};

// Triangles in an object's own space, counter-clockwise seen from outside. Whoever changes the vertices or indices
// calls `Changed`, so that the graphics driver's copy is renewed.
struct TriangleMesh {
  std::vector<LitVertex> vertices;
  std::vector<uint32_t> indices;

  void Changed();
  uint64_t Version() const { return version; }
  // As of the last `Changed`.
  const Box3& Bounds() const { return bounds; }

  // Adds `other`'s triangles, moved by `transform`, and painted `color` when one is given. Call `Changed` after.
  void Append(const TriangleMesh& other, const Mat4& transform = Mat4(1), std::optional<Color> color = {});
  // Gives every vertex this colour. Call `Changed` after.
  void Paint(Color color);

 private:
  uint64_t version = 0;
  Box3 bounds;
};

}  // namespace zembrel
