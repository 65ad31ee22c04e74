#include "engine/render/facing_sets.h"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_access.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zembrel {
namespace {

constexpr int kDirections = 64;
// Fewer triangles than this are sent whole: the sets would save less than they cost.
constexpr size_t kFewestTriangles = 48;
// Triangles this close to edge-on, as a cosine, are kept: the driver may round them either way.
constexpr float kEdgeOn = 0.01f;

// The triangles' planes, each field in a list of its own, padded to whole groups of four; what is worked out for the
// padding is never read.
struct Planes {
  explicit Planes(size_t triangles) : x(Padded(triangles)), y(x.size()), z(x.size()), limit(x.size()) {}
  static size_t Padded(size_t triangles) { return (triangles + 3) / 4 * 4; }

  std::vector<float> x, y, z;  // the outward normal
  std::vector<float> limit;    // the plane's offset before the middle, less the edge-on margin
};

// Sets `kept[t]` to whether triangle t can face some eye within kSpread of `direction`, at least `nearest` from the
// middle: always when its normal can point towards such an eye at all, and otherwise when the nearest eye lies before
// its plane. Four triangles at a time where the processor can, by the very operations of the plain loop, so that the
// sets come out the same either way.
void MarkFacing(const Planes& planes, Vec3 direction, float nearest, uint8_t* kept) {
  const float cosSpread = std::cos(FacingSets::kSpread * kDegToRad);
  const float sinSpread = std::sin(FacingSets::kSpread * kDegToRad);
  const size_t count = planes.x.size();
#if defined(__SSE2__)
  const __m128 dx = _mm_set1_ps(direction.x);
  const __m128 dy = _mm_set1_ps(direction.y);
  const __m128 dz = _mm_set1_ps(direction.z);
  const __m128 cosine = _mm_set1_ps(cosSpread);
  const __m128 sine = _mm_set1_ps(sinSpread);
  const __m128 one = _mm_set1_ps(1);
  const __m128 zero = _mm_setzero_ps();
  const __m128 edgeOn = _mm_set1_ps(-kEdgeOn);
  const __m128 distance = _mm_set1_ps(nearest);
  for (size_t t = 0; t < count; t += 4) {
    const __m128 c =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&planes.x[t]), dx), _mm_mul_ps(_mm_loadu_ps(&planes.y[t]), dy)),
                   _mm_mul_ps(_mm_loadu_ps(&planes.z[t]), dz));
    const __m128 side = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(c, c)), zero));
    const __m128 within = _mm_cmpge_ps(c, cosine);
    const __m128 most = _mm_or_ps(_mm_and_ps(within, one),
                                  _mm_andnot_ps(within, _mm_add_ps(_mm_mul_ps(c, cosine), _mm_mul_ps(side, sine))));
    const int in = _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(most, edgeOn),
                                             _mm_cmpgt_ps(_mm_mul_ps(distance, most), _mm_loadu_ps(&planes.limit[t]))));
    for (int lane = 0; lane < 4; ++lane) kept[t + lane] = static_cast<uint8_t>(in >> lane & 1);
  }
#else
  for (size_t t = 0; t < count; ++t) {
    // dot(normal, direction), summed in glm's order.
    const float c = planes.x[t] * direction.x + planes.y[t] * direction.y + planes.z[t] * direction.z;
    // The most that the normal can point towards an eye in this direction's cone.
    const float most = c >= cosSpread ? 1 : c * cosSpread + std::sqrt(std::max(0.0f, 1 - c * c)) * sinSpread;
    // An eye at distance d in direction u sees the triangle when d * dot(normal, u) exceeds the plane's offset.
    kept[t] = most > -kEdgeOn || nearest * most > planes.limit[t];
  }
#endif
}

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

  // Each triangle's outward normal, and how far its plane lies before the middle along it, less the edge-on margin.
  Planes planes(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    const Vec3 a = mesh.vertices[mesh.indices[3 * t]].position;
    const Vec3 face = glm::cross(mesh.vertices[mesh.indices[3 * t + 1]].position - a,
                                 mesh.vertices[mesh.indices[3 * t + 2]].position - a);
    const float length = glm::length(face);
    // A triangle without a direction of its own is kept in every set; it shows nothing anyway.
    const Vec4 plane = length > 0 ? Vec4(face / length, glm::dot(face / length, a - middle)) : Vec4(0, 0, 0, -radius);
    planes.x[t] = plane.x;
    planes.y[t] = plane.y;
    planes.z[t] = plane.z;
    planes.limit[t] = plane.w - kEdgeOn * radius;
  }

  const std::vector<Vec3>& directions = Directions();
  std::vector<uint8_t> kept(directions.size() * planes.x.size());
  size_t total = 0;
  for (size_t k = 0; k < directions.size(); ++k) {
    uint8_t* row = kept.data() + k * planes.x.size();
    MarkFacing(planes, directions[k], kLeastDistance * radius, row);
    for (size_t t = 0; t < triangles; ++t) total += row[t];
  }
  // Each triangle is written, and kept by moving past it: three places more for the last one written.
  indices.resize(3 * total + 3);
  uint16_t* out = indices.data();
  for (size_t k = 0; k < directions.size(); ++k) {
    const uint8_t* row = kept.data() + k * planes.x.size();
    Range& range = ranges.emplace_back();
    range.first = static_cast<uint32_t>(out - indices.data());
    for (size_t t = 0; t < triangles; ++t) {
      for (int corner = 0; corner < 3; ++corner) out[corner] = static_cast<uint16_t>(mesh.indices[3 * t + corner]);
      out += 3 * row[t];
    }
    range.count = static_cast<uint32_t>(out - indices.data()) - range.first;
  }
  indices.resize(3 * total);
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
