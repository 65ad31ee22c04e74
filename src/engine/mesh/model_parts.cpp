#include "engine/mesh/model_parts.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace zembrel::shapes {
namespace {

// Points closer than this (in model units, about a toy's size) are one; a corner that moves by as much is not seen.
constexpr float kSamePlace = 1e-5f;
constexpr float kSameNormal = 1e-4f;
// A triangle's corners must lie this far inside every face of another part to be hidden by it, so that faces flush
// with another part's face are kept.
constexpr float kInside = 1e-4f;

// The half-spaces behind the faces of a closed mesh whose faces look outwards. A point behind all of them is inside
// the mesh even where it is not convex (such points see every face from within), so a triangle whose corners all
// are is hidden; a torus has no such points.
class Solid {
 public:
  explicit Solid(const TriangleMesh& mesh) {
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const Vec3 a = mesh.vertices[mesh.indices[i]].position;
      const Vec3 face =
          glm::cross(mesh.vertices[mesh.indices[i + 1]].position - a, mesh.vertices[mesh.indices[i + 2]].position - a);
      const float length = glm::length(face);
      if (length < kSamePlace * kSamePlace) continue;
      const Vec3 normal = face / length;
      planes.emplace_back(normal, glm::dot(normal, a));
    }
    bounds = mesh.Bounds();
  }

  bool Holds(Vec3 point) const {
    if (planes.empty() || glm::any(glm::lessThan(point, bounds.min)) || glm::any(glm::greaterThan(point, bounds.max))) {
      return false;
    }
    for (const Vec4& plane : planes) {
      if (glm::dot(Vec3(plane), point) - plane.w > -kInside) return false;
    }
    return true;
  }

 private:
  std::vector<Vec4> planes;
  Box3 bounds;
};

bool HasArea(Vec3 a, Vec3 b, Vec3 c) { return glm::length(glm::cross(b - a, c - a)) >= kSamePlace * kSamePlace; }

}  // namespace

TriangleMesh JoinParts(const std::vector<TriangleMesh>& parts) {
  std::vector<Solid> solids;
  solids.reserve(parts.size());
  for (const TriangleMesh& part : parts) solids.emplace_back(part);
  TriangleMesh joined;
  for (size_t p = 0; p < parts.size(); ++p) {
    const TriangleMesh& part = parts[p];
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
      const LitVertex& a = part.vertices[part.indices[i]];
      const LitVertex& b = part.vertices[part.indices[i + 1]];
      const LitVertex& c = part.vertices[part.indices[i + 2]];
      if (!HasArea(a.position, b.position, c.position)) continue;
      bool hidden = false;
      for (size_t q = 0; q < solids.size() && !hidden; ++q) {
        hidden = q != p && solids[q].Holds(a.position) && solids[q].Holds(b.position) && solids[q].Holds(c.position);
      }
      if (hidden) continue;
      for (const LitVertex* corner : {&a, &b, &c}) {
        joined.indices.push_back(static_cast<uint32_t>(joined.vertices.size()));
        joined.vertices.push_back(*corner);
      }
    }
  }
  ShareCorners(joined);
  return joined;
}

void ShareCorners(TriangleMesh& mesh) {
  using Key = std::tuple<int, int, int, int, int, int, uint32_t>;
  const auto step = [](float value, float size) { return static_cast<int>(std::lround(value / size)); };
  std::map<Key, uint32_t> shared;
  std::vector<LitVertex> vertices;
  for (uint32_t& index : mesh.indices) {
    LitVertex vertex = mesh.vertices[index];
    vertex.uv = Vec2(0);
    const Vec3 p = vertex.position;
    const Vec3 n = vertex.normal;
    uint32_t color = 0;
    std::memcpy(&color, &vertex.color, sizeof color);
    const Key key{step(p.x, kSamePlace),
                  step(p.y, kSamePlace),
                  step(p.z, kSamePlace),
                  step(n.x, kSameNormal),
                  step(n.y, kSameNormal),
                  step(n.z, kSameNormal),
                  color};
    const auto [found, added] = shared.try_emplace(key, static_cast<uint32_t>(vertices.size()));
    if (added) vertices.push_back(vertex);
    index = found->second;
  }
  mesh.vertices = std::move(vertices);
  mesh.Changed();
}

}  // namespace zembrel::shapes
