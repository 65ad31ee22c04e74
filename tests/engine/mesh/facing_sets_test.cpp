#include "engine/render/facing_sets.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <tuple>

#include "engine/core/random.h"
#include "engine/mesh/shapes.h"
#include "engine/view/view.h"

namespace zembrel {
namespace {

using Triangle = std::tuple<uint32_t, uint32_t, uint32_t>;

// Whether the driver keeps the triangle when it culls back faces (clockwise on the screen is the front), worked out
// from the clip-space corners as a rasteriser does; empty when a corner lies behind the eye or the triangle is edge-on.
std::optional<bool> KeptByCulling(const TriangleMesh& mesh, size_t t, const Mat4& objectToClip) {
  Vec3 screen[3];
  for (int k = 0; k < 3; ++k) {
    const Vec4 clip = objectToClip * Vec4(mesh.vertices[mesh.indices[3 * t + k]].position, 1);
    if (clip.w <= 1e-3f) return {};
    screen[k] = Vec3(clip.x / clip.w, clip.y / clip.w, 0);
  }
  const float area = glm::cross(screen[1] - screen[0], screen[2] - screen[0]).z;
  if (std::abs(area) < 1e-7f) return {};
  return area < 0;
}

struct Camera {
  const char* name;
  bool orthographic;
  float distance;  // of the eye from the mesh's middle, in the mesh's radii
};

// A closed mesh seen by cameras turned every way, through transforms that turn, stretch, move and mirror it. Where a
// set is given, it must hold every triangle that the driver would keep, and the sets must spare a good share.
TEST(FacingSetsTest, TheSetForAnEyeHoldsEveryTriangleThatTheDriverWouldKeep) {
  struct Case {
    const char* name;
    TriangleMesh mesh;
  };
  const Case meshes[] = {
      {"ball", shapes::Ball(0.5f, 3)},
      {"rounded box", shapes::RoundedBox({1, 0.4f, 0.7f}, 0.1f, 2)},
      {"ring, whose hole sees its own inside", shapes::Torus(0.6f, 0.25f, 24, 8)},
      {"sector, flat and long", shapes::Sector({.innerRadius = 1, .outerRadius = 2, .endAngle = 120, .bevel = 0.05f})},
  };
  const Camera cameras[] = {
      {"perspective, far", false, 12}, {"perspective, near", false, 2.1f}, {"orthographic", true, 8}};
  Random random(5);
  for (const Case& tried : meshes) {
    const FacingSets sets(tried.mesh);
    ASSERT_FALSE(sets.IsEmpty()) << tried.name;
    const size_t triangles = tried.mesh.indices.size() / 3;
    float radius = 0;
    for (const LitVertex& v : tried.mesh.vertices) {
      radius = std::max(radius, glm::length(v.position - tried.mesh.Bounds().Center()));
    }
    for (const Camera& camera : cameras) {
      SCOPED_TRACE(fmt::format("{}, {}", tried.name, camera.name));
      size_t given = 0;
      size_t sent = 0;
      for (int round = 0; round < 60; ++round) {
        const bool mirrored = round % 10 == 9;
        const Vec3 at(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), 0);
        Mat4 model = glm::translate(Mat4(1), at);
        model = glm::rotate(model, random.Range(0.0f, 2 * kPi),
                            glm::normalize(Vec3(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), 1)));
        // Shrunk, never stretched, so that the eye lies at least as far in the mesh's own space.
        model = glm::scale(model, Vec3(mirrored ? -1 : 1, random.Range(0.8f, 1.0f), random.Range(0.9f, 1.0f)));
        model = glm::translate(model, -tried.mesh.Bounds().Center());
        View view;
        view.orthographic = camera.orthographic;
        view.orthographicSize = 4 * radius;
        view.fieldOfView = 50;
        view.nearClip = 0.01f;
        view.cameraToWorld = glm::translate(Mat4(1), at) *
                             glm::rotate(Mat4(1), random.Range(0.0f, 2 * kPi), {0, 1, 0}) *
                             glm::rotate(Mat4(1), random.Range(-1.4f, 1.4f), {1, 0, 0}) *
                             glm::translate(Mat4(1), {0, 0, -camera.distance * radius});
        const Mat4 objectToClip = view.WorldToScreenClip() * model;
        const Vec4 eye = EyeOf(objectToClip);

        std::set<Triangle> kept;
        size_t exact = 0;
        size_t checked = 0;
        for (size_t t = 0; t < triangles; ++t) {
          const std::optional<bool> culling = KeptByCulling(tried.mesh, t, objectToClip);
          if (!culling) continue;
          const Vec3 a = tried.mesh.vertices[tried.mesh.indices[3 * t]].position;
          const Vec3 face = glm::cross(tried.mesh.vertices[tried.mesh.indices[3 * t + 1]].position - a,
                                       tried.mesh.vertices[tried.mesh.indices[3 * t + 2]].position - a);
          const float facing = glm::dot(face, Vec3(eye) - eye.w * a);
          ++checked;
          if ((facing > 0) == *culling) ++exact;
          if (*culling)
            kept.insert({tried.mesh.indices[3 * t], tried.mesh.indices[3 * t + 1], tried.mesh.indices[3 * t + 2]});
        }
        // The eye tells front from back as the driver does, but for a rounding at the very edge.
        EXPECT_GE(exact, checked - 2);

        const FacingSets::Range* range = sets.For(eye);
        // Seen through a mirror, the eye of a perspective camera lies on the other side of every face; an
        // orthographic one is a direction either way.
        if (mirrored && !camera.orthographic) {
          EXPECT_EQ(range, nullptr);
          continue;
        }
        if (!range) continue;
        ++given;
        sent += range->count / 3;
        std::set<Triangle> inSet;
        for (uint32_t i = range->first; i < range->first + range->count; i += 3) {
          inSet.insert({sets.Indices()[i], sets.Indices()[i + 1], sets.Indices()[i + 2]});
        }
        for (const Triangle& triangle : kept) {
          EXPECT_TRUE(inSet.contains(triangle)) << "round " << round << ": a kept triangle is missing";
        }
      }
      EXPECT_EQ(given, camera.orthographic ? 60u : 54u) << "every eye but the mirrored ones has a set";
      // A closed mesh turns half its triangles away; the sets leave out most of those.
      EXPECT_LT(static_cast<double>(sent), 0.8 * static_cast<double>(given * triangles));
    }
  }
}

// The sets are worked out several triangles at a time; each must still hold exactly the triangles that the plain rule
// keeps for its direction, in the mesh's order, whatever the count of triangles left over and with a triangle of no
// area among them.
TEST(FacingSetsTest, EachSetHoldsExactlyTheTrianglesThatTheRuleKeepsInTheOrderOfTheMesh) {
  const auto cut = [](TriangleMesh mesh, size_t dropped) {
    mesh.indices.resize(mesh.indices.size() - 3 * dropped);
    // The second triangle folded flat.
    mesh.indices[5] = mesh.indices[3];
    mesh.Changed();
    return mesh;
  };
  struct Case {
    const char* name;
    TriangleMesh mesh;
  };
  const Case meshes[] = {
      {"ball", cut(shapes::Ball(0.5f, 3), 0)},
      {"ball less one", cut(shapes::Ball(0.5f, 3), 1)},
      {"ball less two", cut(shapes::Ball(0.5f, 3), 2)},
      {"ball less three", cut(shapes::Ball(0.5f, 3), 3)},
      {"ring, whose hole sees its own inside", shapes::Torus(0.6f, 0.25f, 23, 7)},
      {"sector, flat and long", shapes::Sector({.innerRadius = 1, .outerRadius = 2, .endAngle = 120, .bevel = 0.05f})},
  };
  for (const Case& tried : meshes) {
    SCOPED_TRACE(tried.name);
    const TriangleMesh& mesh = tried.mesh;
    const FacingSets sets(mesh);
    ASSERT_FALSE(sets.IsEmpty());
    const Vec3 middle = mesh.Bounds().Center();
    float radius = 0;
    for (const LitVertex& v : mesh.vertices) radius = std::max(radius, glm::length(v.position - middle));
    const float cosSpread = std::cos(FacingSets::kSpread * kDegToRad);
    const float sinSpread = std::sin(FacingSets::kSpread * kDegToRad);
    size_t held = 0;
    // Triangles this close to edge-on, as a cosine, are kept.
    constexpr float kEdgeOn = 0.01f;
    for (const Vec3& direction : FacingSets::Directions()) {
      std::vector<uint16_t> expected;
      for (size_t t = 0; t < mesh.indices.size() / 3; ++t) {
        const Vec3 a = mesh.vertices[mesh.indices[3 * t]].position;
        const Vec3 face = glm::cross(mesh.vertices[mesh.indices[3 * t + 1]].position - a,
                                     mesh.vertices[mesh.indices[3 * t + 2]].position - a);
        const float length = glm::length(face);
        const Vec3 normal = length > 0 ? face / length : Vec3(0);
        const float offset = length > 0 ? glm::dot(normal, a - middle) : -radius;
        const float c = glm::dot(normal, direction);
        const float most = c >= cosSpread ? 1 : c * cosSpread + std::sqrt(std::max(0.0f, 1 - c * c)) * sinSpread;
        if (most > -kEdgeOn || FacingSets::kLeastDistance * radius * most > offset - kEdgeOn * radius) {
          for (int k = 0; k < 3; ++k) expected.push_back(static_cast<uint16_t>(mesh.indices[3 * t + k]));
        }
      }
      // An orthographic eye straight along a direction gets that direction's set.
      const FacingSets::Range* range = sets.For(Vec4(direction, 0));
      ASSERT_NE(range, nullptr);
      const std::vector<uint16_t> given(sets.Indices().begin() + range->first,
                                        sets.Indices().begin() + range->first + range->count);
      EXPECT_EQ(given, expected) << "towards " << direction.x << ", " << direction.y << ", " << direction.z;
      held += range->count;
    }
    // The sets fill the indices sent, and nothing lies after the last of them.
    EXPECT_EQ(held, sets.Indices().size());
  }
}

TEST(FacingSetsTest, AnEyeTooNearOrAMeshTooSmallGetsTheWholeMesh) {
  const FacingSets ball(shapes::Ball(0.5f, 3));
  // The ball's radius is 0.5: a perspective eye is a point with w = 1, an orthographic one a direction.
  EXPECT_NE(ball.For({0, 0, -5, 1}), nullptr);
  EXPECT_NE(ball.For({0, 0, -1, 0}), nullptr);
  EXPECT_EQ(ball.For({0, 0, -0.9f, 1}), nullptr) << "within twice the radius";
  EXPECT_EQ(ball.For({0, 0, 0, 1}), nullptr) << "at the middle";
  EXPECT_EQ(ball.For({0, 0, 5, -1}), nullptr) << "mirrored";
  EXPECT_TRUE(FacingSets(shapes::RoundedBox(Vec3(1), 0)).IsEmpty()) << "twelve triangles";
}

}  // namespace
}  // namespace zembrel
