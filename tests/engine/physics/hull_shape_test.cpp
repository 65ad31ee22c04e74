#include "engine/physics/hull_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace zembrel::physics {
namespace {

bool SameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

// The hull's own search must find, in every case, the very point of Bullet's: the distance searches between hulls
// then run the same to the last bit. Ties, where several points reach one product, and hulls of every length across
// the four-point groups are where a search of its own could part from Bullet's.
TEST(HullShape, FindsTheSamePointAsBulletsOwnHullInEveryDirection) {
  std::vector<std::vector<btVector3>> hulls = {
      {{0.3f, -0.2f, 0.1f}},
      {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
      {{-0.5f, -0.3f, -0.5f}, {0.5f, -0.3f, -0.5f}, {0.5f, -0.3f, 0.5f}, {-0.5f, -0.3f, 0.5f}, {0, 0.45f, 0}},
  };
  std::vector<btVector3> cube;
  for (const float x : {-0.5f, 0.5f})
    for (const float y : {-0.5f, 0.5f})
      for (const float z : {-0.5f, 0.5f}) cube.emplace_back(x, y, z);
  hulls.push_back(cube);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-1, 1);
  for (const int count : {7, 12, 13}) {
    std::vector<btVector3> points;
    for (int i = 0; i < count; ++i) points.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    // A point repeated: the first of the two must win.
    points.push_back(points[count / 2]);
    hulls.push_back(points);
  }

  std::vector<btVector3> directions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},   {0, 0, -1},
                                       {1, 1, 0}, {1, 1, 1},  {-1, 1, -1}, {0, 0, 0}};
  for (int i = 0; i < 200; ++i) directions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  directions.emplace_back(nan, 0, 0);
  directions.emplace_back(nan, nan, nan);

  for (const btVector3& scaling : {btVector3(1, 1, 1), btVector3(2, 0.5f, 1)}) {
    for (std::size_t h = 0; h < hulls.size(); ++h) {
      btConvexHullShape bullets;
      TightHullShape ours;
      for (const btVector3& point : hulls[h]) {
        bullets.addPoint(point, false);
        ours.addPoint(point, false);
      }
      bullets.setLocalScaling(scaling);
      ours.setLocalScaling(scaling);
      ours.Lay();
      for (const btVector3& direction : directions) {
        const btVector3 expected = bullets.localGetSupportVertexWithoutMarginNonVirtual(direction);
        // The path that Bullet's distance searches take.
        const btVector3 found = ours.localGetSupportVertexWithoutMarginNonVirtual(direction);
        EXPECT_TRUE(SameBits(found, expected))
            << "hull " << h << " of " << hulls[h].size() << " points, scaled by " << scaling.x() << ", " << scaling.y()
            << ", " << scaling.z() << ", towards " << direction.x() << ", " << direction.y() << ", " << direction.z()
            << ": found " << found.x() << ", " << found.y() << ", " << found.z() << " against " << expected.x() << ", "
            << expected.y() << ", " << expected.z();
      }
    }
  }
}

}  // namespace
}  // namespace zembrel::physics
