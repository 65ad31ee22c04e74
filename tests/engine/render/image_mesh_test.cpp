/*
 * Checks the geometry that sliced, tiled and filled images are cut into, without drawing anything.
 * Each test builds a mesh from one framed sprite, then measures it by total area and, for fills,
 * by probe points on either side of the cut.
 */
#include "engine/render/image_mesh.h"

#include <gtest/gtest.h>

#include "engine/assets/texture.h"

namespace zembrel {
namespace {

const Rect kSquare{{-50, -50}, {100, 100}};

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

float AreaOf(const Mesh& mesh) {
  float area = 0;
  for (const Quad& quad : mesh) {
    const auto& c = quad.corners;
    // Half the cross product of the diagonals is a quad's area, also when two corners coincide;
    // overlapping quads count twice.
    area += std::abs(Cross(c[2].position - c[0].position, c[3].position - c[1].position)) / 2;
  }
  return area;
}

bool Covers(const Mesh& mesh, Vec2 point) {
  return std::ranges::any_of(mesh, [&](const Quad& quad) {
    for (int i = 0; i < 4; ++i) {
      const Vec2 from = quad.corners[i].position;
      // Corners run clockwise with y up, so a point left of an edge is outside, while one on an
      // edge counts as covered.
      if (Cross(quad.corners[(i + 1) % 4].position - from, point - from) > 0) return false;
    }
    // A quad collapsed to a point passes every edge test, so it must have area to cover anything.
    return AreaOf({quad}) > 0;
  });
}

Sprite Framed() {
  return {"frame", std::make_shared<Texture>(TextureKind::Picture, 64, 64), {0, 0, 64, 64}, 1, {20, 20, 20, 20}};
}

TEST(ImageMesh, AFillKeepsItsShareOnTheRightSide) {
  const struct {
    FillMethod method;
    FillOrigin origin;
    bool clockwise;
    float amount;
    Vec2 inside;
    Vec2 outside;
  } cases[] = {
      {FillMethod::Horizontal, FillOrigin::Left, true, 0.3f, {-25, 1}, {-15, 1}},
      {FillMethod::Horizontal, FillOrigin::Right, true, 0.3f, {25, 1}, {15, 1}},
      {FillMethod::Vertical, FillOrigin::Bottom, true, 0.9f, {1, 35}, {1, 45}},
      {FillMethod::Vertical, FillOrigin::Top, true, 0.1f, {1, 45}, {1, 35}},
      {FillMethod::Radial, FillOrigin::Top, true, 0.125f, {5, 40}, {40, 5}},
      {FillMethod::Radial, FillOrigin::Top, true, 0.5f, {5, -40}, {-5, -40}},
      {FillMethod::Radial, FillOrigin::Right, false, 0.875f, {5, -40}, {40, -5}},
  };
  // Filling 0.3 from the left cuts at x = -50 + 30 = -20, between the probes at -25 and -15.
  for (const auto& [method, origin, clockwise, amount, inside, outside] : cases) {
    SCOPED_TRACE(amount);
    Mesh mesh;
    AddSliced(mesh, Framed(), kSquare);
    CutToFill(mesh, kSquare, method, origin, clockwise, amount);
    EXPECT_NEAR(AreaOf(mesh), 10000 * amount, 1);
    EXPECT_TRUE(Covers(mesh, inside));
    EXPECT_FALSE(Covers(mesh, outside));
  }
}

TEST(ImageMesh, CornersStaySquareAndTilesStayInsideWhenThereIsLittleRoom) {
  Mesh sliced;
  AddSliced(sliced, Framed(), {{0, 0}, {300, 10}});
  // Borders of 20 + 20 must fit a height of 10, so both axes shrink to a quarter: 5 by 5.
  EXPECT_EQ(sliced.front().corners[2].position, Vec2(5, 5));
  EXPECT_FLOAT_EQ(AreaOf(sliced), 3000);

  Mesh tiled;
  AddTiled(tiled, Framed(), kSquare);
  EXPECT_EQ(tiled.size(), 4u);
  EXPECT_FLOAT_EQ(AreaOf(tiled), 10000);
  // Tiles are 64 units wide, so the second column keeps 100 - 64 = 36.
  EXPECT_FLOAT_EQ(tiled.back().corners[2].uv.x, 36 / 64.0f);
}

}  // namespace
}  // namespace zembrel
