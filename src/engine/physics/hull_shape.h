#pragma once

// The convex hull shape that the physics world gives Bullet. Only the module's own .cpp files and its tests include
// this.

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zembrel::physics {

// A hull whose box in the world is the tight one, from its farthest points along the world's axes, rather than its own
// box turned: in a pile, the turned boxes of neighbours overlap far more often than the items do. One pass over the
// points finds all six sides, since a turning floor asks for its box in every step.
//
// Its support search, which Bullet's distance and penetration searches call several times for each pair in each step,
// looks at four points at a time. It works each product and sum as Bullet's own does and takes the first point that
// reaches the greatest one, so it finds the very point that Bullet would. Bullet's searches go through a loop of their
// own for its hull type, which no subclass can replace; as a custom polyhedral shape the hull is met through this one.
// `KeepCorners`, or `Lay` after the last `addPoint`, readies it.
class TightHullShape : public btConvexHullShape {
 public:
  TightHullShape() { m_shapeType = CUSTOM_POLYHEDRAL_SHAPE_TYPE; }

  const char* getName() const override { return "TightHull"; }

  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& direction) const override {
    if (m_unscaledPoints.size() == 0) return {0, 0, 0};
    return m_unscaledPoints[Farthest(direction * m_localScaling)] * m_localScaling;
  }

  void getAabb(const btTransform& pose, btVector3& low, btVector3& high) const override {
    const int count = getNumPoints();
    const btVector3* points = getUnscaledPoints();
    const btVector3& scaling = getLocalScalingNV();
    low = high = count > 0 ? pose * (points[0] * scaling) : pose.getOrigin();
    for (int i = 1; i < count; ++i) {
      const btVector3 point = pose * (points[i] * scaling);
      low.setMin(point);
      high.setMax(point);
    }
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    low -= margin;
    high += margin;
  }

  // The index of the first point whose product with `direction` is the greatest, or 0 if none is greater than minus
  // infinity, as Bullet's search over a hull's points gives it.
  int Farthest(const btVector3& direction) const {
#if defined(__SSE2__)
    const __m128 dx = _mm_set1_ps(direction.x());
    const __m128 dy = _mm_set1_ps(direction.y());
    const __m128 dz = _mm_set1_ps(direction.z());
    __m128 best = _mm_set1_ps(-SIMD_INFINITY);
    __m128i bestAt = _mm_set1_epi32(-1);
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i step = _mm_set1_epi32(4);
    for (const Four& four : fours) {
      // (x * dx + y * dy) + z * dz, as btVector3::dot sums it.
      const __m128 dot =
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(four.x), dx), _mm_mul_ps(_mm_load_ps(four.y), dy)),
                     _mm_mul_ps(_mm_load_ps(four.z), dz));
      const __m128 greater = _mm_cmpgt_ps(dot, best);
      best = _mm_or_ps(_mm_and_ps(greater, dot), _mm_andnot_ps(greater, best));
      const __m128i taken = _mm_castps_si128(greater);
      bestAt = _mm_or_si128(_mm_and_si128(taken, at), _mm_andnot_si128(taken, bestAt));
      at = _mm_add_epi32(at, step);
    }
    // The greatest product of all lanes, then the least index among the lanes that hold it. A lane that never took a
    // point holds minus infinity at -1, so with no product above minus infinity the search gives point 0.
    __m128 greatest = _mm_max_ps(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(2, 3, 0, 1)));
    greatest = _mm_max_ps(greatest, _mm_shuffle_ps(greatest, greatest, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i holds = _mm_castps_si128(_mm_cmpeq_ps(best, greatest));
    __m128i first = _mm_or_si128(_mm_and_si128(holds, bestAt), _mm_andnot_si128(holds, _mm_set1_epi32(INT32_MAX)));
    const auto least = [](__m128i a, __m128i b) {
      const __m128i less = _mm_cmplt_epi32(a, b);
      return _mm_or_si128(_mm_and_si128(less, a), _mm_andnot_si128(less, b));
    };
    first = least(first, _mm_shuffle_epi32(first, _MM_SHUFFLE(2, 3, 0, 1)));
    first = least(first, _mm_shuffle_epi32(first, _MM_SHUFFLE(1, 0, 3, 2)));
    const int farthest = _mm_cvtsi128_si32(first);
    return std::max(farthest, 0);
#else
    btScalar greatest;
    return static_cast<int>(std::max(direction.maxDot(&m_unscaledPoints[0], m_unscaledPoints.size(), greatest), 0L));
#endif
  }

  // Lays the points out four at a time, x, y and z apart, once they are final. Lanes past the last point hold no
  // number, which no comparison takes.
  void Lay() {
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    const int count = getNumPoints();
    fours.assign(static_cast<std::size_t>((count + 3) / 4),
                 Four{{kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}});
    for (int i = 0; i < count; ++i) {
      Four& four = fours[static_cast<std::size_t>(i / 4)];
      four.x[i % 4] = m_unscaledPoints[i].x();
      four.y[i % 4] = m_unscaledPoints[i].y();
      four.z[i % 4] = m_unscaledPoints[i].z();
    }
  }

  // Keeps only the corners of the hull, as `optimizeConvexHull` does, but works each set of points out once: a pooled
  // floor that comes back, or a sector enabled again, brings the same points every time.
  void KeepCorners(std::unordered_map<std::string, std::vector<btVector3>>& known) {
    constexpr std::size_t kMostKnown = 4096;
    std::string key(reinterpret_cast<const char*>(m_unscaledPoints.size() ? &m_unscaledPoints[0] : nullptr),
                    sizeof(btVector3) * m_unscaledPoints.size());
    auto found = known.find(key);
    if (found == known.end()) {
      optimizeConvexHull();
      if (known.size() >= kMostKnown) known.clear();
      found = known
                  .emplace(std::move(key),
                           std::vector<btVector3>(getUnscaledPoints(), getUnscaledPoints() + getNumPoints()))
                  .first;
    } else {
      m_unscaledPoints.resize(0);
      for (const btVector3& corner : found->second) m_unscaledPoints.push_back(corner);
    }
    Lay();
  }

 private:
  struct Four {
    alignas(16) float x[4];
    alignas(16) float y[4];
    alignas(16) float z[4];
  };
  std::vector<Four> fours;  // the points, four at a time
};

}  // namespace zembrel::physics
