#include "engine/mesh/model_parts.h"

#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <tuple>

#include "engine/mesh/shapes.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"
#include "engine/view/view.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

TriangleMesh Placed(const TriangleMesh& shape, Vec3 at, uint32_t rgb) {
  TriangleMesh mesh;
  mesh.Append(shape, glm::translate(Mat4(1), at), Color::FromRgb(rgb));
  mesh.Changed();
  return mesh;
}

// A head with an ear and a snout that sink into it and a ball wholly inside it; beside it a ring with a bead in its
// hole, which shows through from above; below it two blocks that meet face to face.
enum HeadPart { kHead, kEar, kSnout, kInside, kRing, kBead, kBlock, kPlinth };
std::vector<TriangleMesh> Parts() {
  return {Placed(shapes::Ball(0.5f, 3), {0, 0, 0}, 0xe0955a),
          Placed(shapes::Ball(0.15f, 2), {0.3f, 0.3f, 0}, 0xc07040),
          Placed(shapes::Cylinder(0.12f, 0.3f, 0, 8), {0, -0.1f, -0.45f}, 0xffe3c4),
          Placed(shapes::Ball(0.1f, 1), {0, 0, 0.1f}, 0x3a2466),
          Placed(shapes::Torus(0.35f, 0.06f), {1.2f, 0, 0}, 0xffd23f),
          Placed(shapes::Ball(0.1f, 2), {1.2f, 0, 0}, 0x4cc9f0),
          Placed(shapes::RoundedBox({0.6f, 0.2f, 0.6f}, 0), {0, -0.6f, 0}, 0x5b8def),
          Placed(shapes::RoundedBox({0.6f, 0.2f, 0.6f}, 0), {0, -0.8f, 0}, 0x9b5de5)};
}

size_t Triangles(const TriangleMesh& mesh) { return mesh.indices.size() / 3; }

TriangleMesh Plainly(const std::vector<TriangleMesh>& parts) {
  TriangleMesh all;
  for (const TriangleMesh& part : parts) all.Append(part);
  all.Changed();
  return all;
}

class ModelPartsTest : public test::EngineTest {
 protected:
  static constexpr int kSize = 240;

  Bitmap Picture(const TriangleMesh& mesh, const Mat4& cameraToWorld) {
    View view;
    view.orthographic = false;
    view.fieldOfView = 40;
    view.cameraToWorld = cameraToWorld;
    MeshDrawList meshes{.worldToClip = view.WorldToScreenClip(), .eye = view.Position()};
    meshes.lighting.intensity = 0.8f;
    meshes.Add({.mesh = std::make_shared<const TriangleMesh>(mesh)});
    DrawList list;
    list.Clear(Color::Black());
    list.AddMeshes(std::make_shared<MeshDrawList>(std::move(meshes)));
    return renderer.Capture(list, kSize, kSize * 16 / 9);
  }

  OffscreenContext context;
  Renderer renderer;
};

TEST_F(ModelPartsTest, WhatNoOneCanSeeIsLeftOutAndThePictureStaysTheSame) {
  const std::vector<TriangleMesh> parts = Parts();
  const TriangleMesh joined = shapes::JoinParts(parts);
  const TriangleMesh plain = Plainly(parts);

  // The ball inside the head is gone, and so are the snout's triangles without area at its middle.
  EXPECT_LE(Triangles(joined), Triangles(plain) - Triangles(parts[kInside]) - 2 * 8);
  const Rgba8 inside = parts[kInside].vertices.front().color;
  EXPECT_FALSE(std::ranges::any_of(joined.vertices, [&](const LitVertex& v) { return v.color == inside; }));
  // The triangles that meet at a corner share it: the balls' faces meet along seams, the snout's sides at its poles.
  std::set<std::tuple<int, int, int, int, int, int, uint8_t>> corners;
  const auto step = [](float value) { return static_cast<int>(std::lround(value * 1e3f)); };
  for (const LitVertex& v : joined.vertices) {
    corners.emplace(step(v.position.x), step(v.position.y), step(v.position.z), step(v.normal.x), step(v.normal.y),
                    step(v.normal.z), v.color.r);
  }
  EXPECT_EQ(corners.size(), joined.vertices.size());
  EXPECT_LT(joined.vertices.size(), plain.vertices.size() * 3 / 4);
  EXPECT_LT(glm::distance(joined.Bounds().min, plain.Bounds().min), 1e-4f);
  EXPECT_LT(glm::distance(joined.Bounds().max, plain.Bounds().max), 1e-4f);

  // From the front, from above (into the ring's hole) and from the side below (the blocks' meeting faces).
  const Mat4 views[] = {
      glm::translate(Mat4(1), {0.4f, 0, -4}),
      glm::rotate(glm::translate(Mat4(1), {0.6f, 4, 0}), kPi / 2, {1, 0, 0}),
      glm::rotate(glm::rotate(glm::translate(Mat4(1), {-3.5f, -1.5f, 0}), kPi / 2, {0, 1, 0}), -0.3f, {1, 0, 0}),
  };
  for (size_t v = 0; v < std::size(views); ++v) {
    SCOPED_TRACE(v);
    const Bitmap before = Picture(plain, views[v]);
    const Bitmap after = Picture(joined, views[v]);
    int differing = 0;
    int lit = 0;
    for (int y = 0; y < before.height; ++y) {
      for (int x = 0; x < before.width; ++x) {
        const Rgba8 a = before.At(x, y);
        const Rgba8 b = after.At(x, y);
        lit += a.r + a.g + a.b > 0;
        differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 3;
      }
    }
    EXPECT_GT(lit, 1000);
    EXPECT_LE(differing, 2);
  }
}

TEST_F(ModelPartsTest, OnlyAClosedPartHidesAndOnlyWhatLiesWhollyWithinIt) {
  const std::vector<TriangleMesh> parts = Parts();
  struct Case {
    const char* name;
    std::vector<HeadPart> parts;
    HeadPart kept;  // whose triangles all stay
  };
  const Case cases[] = {
      {"a ring hides nothing in its hole", {kRing, kBead}, kBead},
      {"faces that meet are kept", {kBlock, kPlinth}, kPlinth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TriangleMesh> some;
    for (const HeadPart part : c.parts) some.push_back(parts[part]);
    const TriangleMesh joined = shapes::JoinParts(some);
    const Rgba8 color = parts[c.kept].vertices.front().color;
    size_t kept = 0;
    for (size_t i = 0; i < joined.indices.size(); i += 3) kept += joined.vertices[joined.indices[i]].color == color;
    EXPECT_EQ(kept, Triangles(parts[c.kept])) << "of " << Triangles(joined);
  }
  // The ear keeps each triangle that reaches out of the head, and loses those wholly within it.
  const TriangleMesh& ear = parts[kEar];
  const auto reachingOut = [&](float beyond) {
    size_t count = 0;
    for (size_t i = 0; i < ear.indices.size(); i += 3) {
      bool out = false;
      for (size_t k = i; k < i + 3; ++k) out |= glm::length(ear.vertices[ear.indices[k]].position) > 0.5f + beyond;
      count += out;
    }
    return count;
  };
  const TriangleMesh joined = shapes::JoinParts({parts[kHead], ear});
  size_t kept = 0;
  for (size_t i = 0; i < joined.indices.size(); i += 3)
    kept += joined.vertices[joined.indices[i]].color == ear.vertices[0].color;
  // The head's flat faces lie a little inside the round shape.
  EXPECT_GE(kept, reachingOut(0.01f));
  EXPECT_LE(kept, reachingOut(-0.01f));
  EXPECT_LT(kept, Triangles(ear) / 2);
}

}  // namespace
}  // namespace zembrel
