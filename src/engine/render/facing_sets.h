#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/triangle_mesh.h"

namespace zembrel {

// A mesh's triangles that can face an eye, for each of a fixed set of directions from the mesh's middle. A draw that
// culls back faces sends only the set for its eye: the graphics driver would shade the rest and then throw them away,
// and a closed mesh turns about a third of its triangles wholly away from any eye.
//
// A set holds every triangle that faces some eye within kSpread of its direction, at least kLeastDistance times the
// mesh's radius from its middle. An eye outside all of them (too near, or seen through a mirroring transform) gets
// none, and then the whole mesh is drawn.
class FacingSets {
 public:
  struct Range {
    uint32_t first = 0;  // into `Indices()`
    uint32_t count = 0;
  };

  static constexpr float kSpread = 21;  // degrees; the directions lie at most 19.6 degrees from any other
  static constexpr float kLeastDistance = 2;

  // Empty for a mesh with too few triangles to be worth it, or too many corners for 16-bit indices.
  explicit FacingSets(const TriangleMesh& mesh);

  bool IsEmpty() const { return ranges.empty(); }
  // Every set's triangles, set after set.
  const std::vector<uint16_t>& Indices() const { return indices; }
  // Once they are handed to the driver: the ranges stay.
  void DropIndices() { indices = {}; }
  // The set that holds every triangle facing `eye`, a homogeneous point in the mesh's space as `EyeOf` gives it; null
  // when the whole mesh must be drawn.
  const Range* For(Vec4 eye) const;

  // The directions, the same for every mesh.
  static const std::vector<Vec3>& Directions();

 private:
  std::vector<uint16_t> indices;
  std::vector<Range> ranges;
  Vec3 middle{0};
  float radius = 0;
};

// The eye of a camera that `objectToClip` projects through, as a homogeneous point in the object's space: w = 0 for an
// orthographic camera, whose eye lies infinitely far away in direction xyz. A triangle `a, b, c` survives culling of
// back faces (clockwise on the screen is the front) exactly when dot(cross(b - a, c - a), eye.xyz - eye.w * a) > 0; a
// negative w means that the projection mirrors.
Vec4 EyeOf(const Mat4& objectToClip);

}  // namespace zembrel
