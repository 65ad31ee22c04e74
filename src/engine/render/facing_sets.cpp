#include "engine/render/facing_sets.h"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_access.hpp>

namespace zembrel {
namespace {

constexpr int kDirections = 64;
// Fewer triangles than this are sent whole: the sets would save less than they cost.
constexpr size_t kFewestTriangles = 48;
// Triangles this close to edge-on, as a cosine, are kept: the driver may round them either way.
constexpr float kEdgeOn = 0.01f;

}  // namespace

const std::vector<Vec3>& FacingSets::Directions() {
  // Points spread evenly over the sphere along a spiral.
  static const std::vector<Vec3> directions = [] {
    std::vector<Vec3> points;
    const float turn = kPi * (3 - std::sqrt(5.0f));
    for (int i = 0; i < kDirections; ++i) {
      const float y = 1 - 2 * (static_cast<float>(i) + 0.5f) / kDirections;
      const float across = std::sqrt(1 - y * y);
      const float angle = turn * static_cast<float>(i);
      points.emplace_back(across * std::cos(angle), y, across * std::sin(angle));
    }
    return points;
  }();
  return directions;
}

FacingSets::FacingSets(const TriangleMesh& mesh) {
  const size_t triangles = mesh.indices.size() / 3;
  if (triangles < kFewestTriangles || mesh.vertices.size() > std::numeric_limits<uint16_t>::max()) return;
  middle = mesh.Bounds().Center();
  for (const LitVertex& corner : mesh.vertices) radius = std::max(radius, glm::length(corner.position - middle));

  // Each triangle's outward normal, and how far its plane lies before the middle along it.
  std::vector<Vec4> planes(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    const Vec3 a = mesh.vertices[mesh.indices[3 * t]].position;
    const Vec3 face = glm::cross(mesh.vertices[mesh.indices[3 * t + 1]].position - a,
                                 mesh.vertices[mesh.indices[3 * t + 2]].position - a);
    const float length = glm::length(face);
    // A triangle without a direction of its own is kept in every set; it shows nothing anyway.
    planes[t] = length > 0 ? Vec4(face / length, glm::dot(face / length, a - middle)) : Vec4(0, 0, 0, -radius);
  }

  const float cosSpread = std::cos(kSpread * kDegToRad);
  const float sinSpread = std::sin(kSpread * kDegToRad);
  const float nearest = kLeastDistance * radius;
  for (const Vec3& direction : Directions()) {
    Range& range = ranges.emplace_back();
    range.first = static_cast<uint32_t>(indices.size());
    for (size_t t = 0; t < triangles; ++t) {
      const Vec3 normal(planes[t]);
      // The most that the normal can point towards an eye in this direction's cone.
      const float c = glm::dot(normal, direction);
      const float most = c >= cosSpread ? 1 : c * cosSpread + std::sqrt(std::max(0.0f, 1 - c * c)) * sinSpread;
      // An eye at distance d in direction u sees the triangle when d * dot(normal, u) exceeds the plane's offset:
      // always possible when the normal can point towards it at all, and otherwise nearest the middle.
      if (most > -kEdgeOn || nearest * most > planes[t].w - kEdgeOn * radius) {
        for (int k = 0; k < 3; ++k) indices.push_back(static_cast<uint16_t>(mesh.indices[3 * t + k]));
      }
    }
    range.count = static_cast<uint32_t>(indices.size()) - range.first;
  }
}

const FacingSets::Range* FacingSets::For(Vec4 eye) const {
  if (ranges.empty() || eye.w < 0) return nullptr;
  const Vec3 away = Vec3(eye) - eye.w * middle;
  const float length = glm::length(away);
  if (!(length > 0) || length < eye.w * kLeastDistance * radius) return nullptr;
  const Vec3 toward = away / length;
  const std::vector<Vec3>& directions = Directions();
  size_t best = 0;
  float bestCos = -2;
  for (size_t k = 0; k < directions.size(); ++k) {
    const float c = glm::dot(toward, directions[k]);
    if (c > bestCos) {
      bestCos = c;
      best = k;
    }
  }
  if (bestCos < std::cos(kSpread * kDegToRad)) return nullptr;
  return &ranges[best];
}

Vec4 EyeOf(const Mat4& objectToClip) {
  // The point that the clip space's x, y and w all take to 0: each component is a signed minor of those three rows,
  // so that dot(eye, p) is the determinant of the rows and p, whose sign tells how a triangle winds on the screen.
  const Vec4 x = glm::row(objectToClip, 0);
  const Vec4 y = glm::row(objectToClip, 1);
  const Vec4 w = glm::row(objectToClip, 3);
  const auto minor = [&](int i, int j, int k) {
    return glm::determinant(glm::mat3(Vec3(x[i], y[i], w[i]), Vec3(x[j], y[j], w[j]), Vec3(x[k], y[k], w[k])));
  };
  return {-minor(1, 2, 3), minor(0, 2, 3), -minor(0, 1, 3), minor(0, 1, 2)};
}

}  // namespace zembrel
