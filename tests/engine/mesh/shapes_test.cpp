/*
 * Measures generated meshes by properties that do not depend on how their triangles are laid out:
 * enclosed volume, agreement of faces with normals, angles, radii and bounds. Both measuring
 * helpers walk the index list three at a time and complement each other, since one sums over the
 * whole surface and the other looks at single faces. The model file tests then send a two-level
 * model through bytes and back, and damage either the bytes or the model to see that reading ends
 * in a DataError.
 */
#include "engine/mesh/shapes.h"

#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/mesh/model_file.h"

namespace zembrel {
namespace {

// The volume that the triangles enclose: positive when every one faces outwards and the surface is closed.
float EnclosedVolume(const TriangleMesh& mesh) {
  // Each triangle spans a tetrahedron with the origin, whose signed volume is a sixth of the
  // triple product. In a centred box of 1 by 2 by 3, each face at x = 0.5 or -0.5 has area 6 and
  // gives 0.5 * 6 / 3 = 1; the other four give 1 each as well, 6 in all.
  float volume = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vec3 a = mesh.vertices[mesh.indices[i]].position;
    const Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
    volume += glm::dot(a, glm::cross(b, c)) / 6;
  }
  return volume;
}

// How many triangles turn their face away from the normals at their corners.
int TrianglesAgainstTheirNormals(const TriangleMesh& mesh) {
  int against = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const LitVertex& a = mesh.vertices[mesh.indices[i]];
    const LitVertex& b = mesh.vertices[mesh.indices[i + 1]];
    const LitVertex& c = mesh.vertices[mesh.indices[i + 2]];
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    // The cross product's length is twice the area. A triangle without area has no direction but
    // rounding noise, so it is not judged.
    if (glm::length(face) < 1e-9f) continue;
    // Only the sign counts, so the summed normals need no normalizing. A face square to them is
    // counted as wrong too.
    if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++against;
  }
  return against;
}

struct ShapeCase {
  const char* name;
  TriangleMesh mesh;
  float volume;
  float tolerance;  // a share of the volume: curves are made of flat pieces
};

TEST(ShapesTest, EveryShapeIsClosedFacesOutwardsAndHasItsVolume) {
  // Area between the circles times thickness: 3 * kPi * 0.5, about 4.71. The sectors below take
  // their share by angle, so a quarter is about 1.18.
  const float ring = kPi * (2 * 2 - 1 * 1) * 0.5f;
  // The rounded box of side 2 loses 1 - kPi / 6 at its eight corners, and 0.25 * (1 - kPi / 4)
  // along each of its twelve edges of length 1, which leaves about 6.88. The rounded cylinder is
  // held against the sharp one's volume, and its wider tolerance takes up what the rounding
  // removes.
  const ShapeCase cases[] = {
      {"sharp box", shapes::RoundedBox({1, 2, 3}, 0), 6, 1e-4f},
      {"rounded box", shapes::RoundedBox({2, 2, 2}, 0.5f), 8 - (8 - 4 * kPi / 3) * 0.125f - 3 * (1 - kPi / 4) * 1,
       0.02f},
      {"ball", shapes::Ball(1), 4 * kPi / 3, 0.03f},
      {"capsule", shapes::Capsule(0.5f, 3), kPi * 0.25f * 2 + 4 * kPi / 3 * 0.125f, 0.03f},
      {"cylinder", shapes::Cylinder(1, 2), 2 * kPi, 0.02f},
      {"rounded cylinder", shapes::Cylinder(1, 2, 0.2f), 2 * kPi, 0.05f},
      {"cone", shapes::Cone(1, 3), kPi, 0.02f},
      {"torus", shapes::Torus(2, 0.5f), 2 * kPi * kPi * 2 * 0.25f, 0.1f},
      {"quarter ring", shapes::Sector({.innerRadius = 1, .outerRadius = 2, .thickness = 0.5f, .endAngle = 90}),
       ring / 4, 0.01f},
      {"the same, swept backwards",
       shapes::Sector({.innerRadius = 1, .outerRadius = 2, .thickness = 0.5f, .startAngle = 90, .endAngle = 0}),
       ring / 4, 0.01f},
      {"bevelled sector",
       shapes::Sector({.innerRadius = 1, .outerRadius = 2, .thickness = 0.5f, .endAngle = 200, .bevel = 0.1f}),
       ring * 200 / 360, 0.03f},
      {"whole ring", shapes::Sector({.innerRadius = 1, .outerRadius = 2, .thickness = 0.5f, .endAngle = 360}), ring,
       0.01f},
  };
  for (const ShapeCase& shape : cases) {
    SCOPED_TRACE(shape.name);
    // A mesh without triangles would pass the check of the normals with a count of 0.
    ASSERT_FALSE(shape.mesh.indices.empty());
    EXPECT_EQ(TrianglesAgainstTheirNormals(shape.mesh), 0);
    EXPECT_NEAR(EnclosedVolume(shape.mesh), shape.volume, shape.volume * shape.tolerance);
  }
}

TEST(ShapesTest, ASectorLiesBetweenItsAnglesAndRadii) {
  const TriangleMesh sector =
      shapes::Sector({.innerRadius = 1.5f, .outerRadius = 2.5f, .thickness = 0.4f, .startAngle = 30, .endAngle = 75});
  for (const LitVertex& vertex : sector.vertices) {
    const Vec3 p = vertex.position;
    // Angles grow from +x towards -z, as an object's turn about y does.
    const float degrees = std::atan2(-p.z, p.x) * kRadToDeg;
    // The range from 30 to 75 lies far from the jump of atan2 at 180 degrees, so plain comparisons
    // are enough.
    EXPECT_GE(degrees, 30 - 1e-3f);
    EXPECT_LE(degrees, 75 + 1e-3f);
    const float radius = glm::length(Vec2(p.x, p.z));
    // The middle of a chord over 6 degrees lies at cos(3 degrees) of the radius, here 1.498
    // instead of 1.5, so points that far in are allowed.
    EXPECT_GE(radius, 1.5f * std::cos(6 * kDegToRad / 2) - 1e-3f);
    EXPECT_LE(radius, 2.5f + 1e-3f);
    EXPECT_LE(std::abs(p.y), 0.2f + 1e-5f);
  }
  // The loop only sets upper limits on the height; this shows that the full thickness is reached.
  EXPECT_NEAR(sector.Bounds().Size().y, 0.4f, 1e-5f);
}

TEST(ShapesTest, AppendingMovesTurnsAndPaints) {
  TriangleMesh model;
  model.Append(shapes::RoundedBox(Vec3(1), 0), glm::translate(Mat4(1), {5, 0, 0}), Color::FromRgb(0xff0000));
  // A mirroring scale would turn the faces inside out unless their corners are swapped.
  model.Append(shapes::Ball(1), glm::scale(Mat4(1), {-1, 1, 1}));
  model.Changed();
  EXPECT_EQ(TrianglesAgainstTheirNormals(model), 0);
  // The box and the ball lie apart, so their volumes add up to about 5.19. A ball turned inside
  // out would be subtracted and give about -3.19.
  EXPECT_NEAR(EnclosedVolume(model), 1 + 4 * kPi / 3, 0.15f);
  EXPECT_EQ(model.vertices.front().color, (Rgba8{255, 0, 0, 255}));
  EXPECT_NEAR(model.Bounds().max.x, 5.5f, 1e-5f);
}

TEST(ShapesTest, HullPointsAreFewAndReachAsFarAsTheMesh) {
  TriangleMesh toy;
  toy.Append(shapes::Ball(0.5f, 3));
  toy.Append(shapes::Capsule(0.1f, 0.6f), glm::translate(Mat4(1), {0.6f, 0.2f, 0}));
  toy.Changed();
  const std::vector<Vec3> points = shapes::HullPoints(toy);
  EXPECT_LE(points.size(), 50u);
  Box3 box;
  for (const Vec3& point : points) box.Add(point);
  // Compared without tolerance: the mesh's outermost coordinates must come through unchanged, not
  // as rounded or averaged points.
  EXPECT_EQ(box.min, toy.Bounds().min);
  EXPECT_EQ(box.max, toy.Bounds().max);
  EXPECT_TRUE(shapes::HullPoints(TriangleMesh()).empty());
}

// The finest level comes first and leaves its widest at the default; the coarse one serves sizes
// up to 100. The hull is two hand-picked points, which have only to survive the round trip.
Model TwoLevels() {
  return {.levels = {{.mesh = std::make_shared<const TriangleMesh>(shapes::Ball(0.5f, 3))},
                     {.widest = 100, .mesh = std::make_shared<const TriangleMesh>(shapes::Ball(0.5f, 1))}},
          .hull = {{0, 0.5f, 0}, {0.5f, 0, 0}}};
}

TEST(ModelFileTest, AModelSurvivesItsFileAndIsDrawnAtTheLevelItsSizeAllows) {
  const Model read = DecodeModel(EncodeModel(TwoLevels()), "ball.mesh");
  ASSERT_EQ(read.levels.size(), 2u);
  EXPECT_EQ(read.hull, TwoLevels().hull);
  EXPECT_EQ(read.levels[1].widest, 100);
  const TriangleMesh ball = shapes::Ball(0.5f, 1);
  EXPECT_EQ(read.levels[1].mesh->indices, ball.indices);
  EXPECT_EQ(read.levels[1].mesh->vertices[7].position, ball.vertices[7].position);
  EXPECT_EQ(read.levels[1].mesh->Bounds().max, ball.Bounds().max);
  // The limit belongs to the coarse level: 100 gives level 1 and 100.5 gives level 0. Shared
  // pointers are compared, so LevelFor must hand out the level's own mesh and not an equal copy.
  const std::pair<float, int> sizes[] = {{1e6f, 0}, {100.5f, 0}, {100, 1}, {3, 1}, {0, 1}};
  for (const auto& [across, level] : sizes) EXPECT_EQ(read.LevelFor(across), read.levels[level].mesh) << across;
}

TEST(ModelFileTest, AModelWithNoHullAndAnEmptyLevelIsReadAsItWasWritten) {
  const Model empty{.levels = {{.mesh = std::make_shared<const TriangleMesh>()}}};
  const Model read = DecodeModel(EncodeModel(empty), "empty.mesh");
  EXPECT_TRUE(read.hull.empty());
  ASSERT_EQ(read.levels.size(), 1u);
  EXPECT_TRUE(read.levels[0].mesh->vertices.empty() && read.levels[0].mesh->indices.empty());
}

TEST(ModelFileTest, ADamagedFileIsRefusedWithItsName) {
  const std::string good = EncodeModel(TwoLevels());
  std::string badIndex = good;
  // The length stays right, so the refusal has to come from looking at the contents.
  badIndex[badIndex.size() - 1] = '\x7f';
  Model backwards = TwoLevels();
  backwards.levels[1].widest = std::numeric_limits<float>::infinity();
  Model none = TwoLevels();
  none.levels.clear();
  // The models are encoded here, outside the try block, so EncodeModel must accept even the bad
  // ones and leave the refusal to DecodeModel.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"another kind of file", "PNG\x89" + good.substr(4)},
      {"cut short", good.substr(0, good.size() - 5)},
      {"too long", good + "...."},
      {"a corner it does not have", badIndex},
      {"a coarse level for larger sizes than a finer one", EncodeModel(backwards)},
      {"no mesh", EncodeModel(none)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    try {
      DecodeModel(bytes, "models/box.mesh");
      // Reached only when nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << "read a damaged model";
    } catch (const DataError& error) {
      EXPECT_NE(std::string(error.what()).find("models/box.mesh"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace zembrel
