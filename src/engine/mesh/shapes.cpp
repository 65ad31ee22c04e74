/*
 * Builds closed pieces from a few numbers in two ways. RoundedBox lays a grid on each face of a
 * box and pulls it onto the rounded surface, which also serves Ball and Capsule; Revolve turns a
 * flat profile about the y axis for Torus, Cylinder, Cone and Sector. Profiles must run
 * anticlockwise in the plane of radius and height, since Revolve takes the outward side from their
 * order. Both write vertices first, index them by row, and call Changed when the mesh is complete.
 * HullPoints works on a finished mesh.
 */
#include "engine/mesh/shapes.h"

#include <cmath>

namespace zembrel::shapes {
namespace {

// Lengths below this count as zero, which selects the sharp form of an edge.
constexpr float kTiny = 1e-5f;
// Steps in the quarter circle of a rounded corner of a profile.
constexpr int kCornerSteps = 2;

// The corners of a quad, in order around it as seen from outside.
void AddQuad(TriangleMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

uint32_t AddVertex(TriangleMesh& mesh, Vec3 position, Vec3 normal, Vec2 uv = {}) {
  mesh.vertices.push_back({.position = position, .normal = normal, .uv = uv});
  return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// Where a face's grid lines cross one axis: the flat middle is one step, each rounded edge `segments` steps that are
// even in angle.
std::vector<float> EdgeSamples(float half, float radius, int segments) {
  if (radius < kTiny) return {-half, half};
  const float inner = half - radius;
  std::vector<float> samples;
  for (int i = segments; i >= 0; --i) {
    // RoundedBox later projects these samples onto an arc, and the tangent makes the projected
    // steps equal in angle. With half 1, radius 0.5 and 2 segments the samples are -1, -0.707,
    // -0.5, 0.5, 0.707 and 1.
    samples.push_back(-inner - radius * std::tan(kPi / 4 * static_cast<float>(i) / static_cast<float>(segments)));
  }
  // Without a flat middle both halves would contain 0; skipping the second one avoids a row of
  // quads without width.
  for (int i = inner < kTiny ? 1 : 0; i <= segments; ++i) {
    samples.push_back(inner + radius * std::tan(kPi / 4 * static_cast<float>(i) / static_cast<float>(segments)));
  }
  return samples;
}

// A unit vector `degrees` about y from +x towards -z.
Vec3 Around(float degrees) {
  const float radians = degrees * kDegToRad;
  return {std::cos(radians), 0, -std::sin(radians)};
}

// A quarter circle of `radius` about `center` from the normal at `fromDegrees` to `toDegrees`, in `steps` steps,
// without its first point.
void AddArc(std::vector<ProfilePoint>& profile, Vec2 center, float radius, float fromDegrees, float toDegrees,
            int steps) {
  for (int i = 1; i <= steps; ++i) {
    const float radians = LerpUnclamped(fromDegrees, toDegrees, static_cast<float>(i) / steps) * kDegToRad;
    const Vec2 normal{std::cos(radians), std::sin(radians)};
    profile.push_back({center + normal * radius, normal});
  }
}

// A profile's corner: sharp when `rounding` is none, else a quarter circle.
void AddCorner(std::vector<ProfilePoint>& profile, Vec2 corner, Vec2 fromNormal, Vec2 toNormal, float rounding) {
  if (rounding < kTiny) {
    // Two points at one place give the faces on either side their own normals. The quads that
    // Revolve lays between them have no area.
    profile.push_back({corner, fromNormal});
    profile.push_back({corner, toNormal});
    return;
  }
  // Holds for normals at right angles: corner (2, 1) with normals (1, 0) and (0, 1) and rounding
  // 0.5 has its centre at (1.5, 0.5), and the arc runs from (2, 0.5) to (1.5, 1).
  const Vec2 center = corner - (fromNormal + toNormal) * rounding;
  const float from = std::atan2(fromNormal.y, fromNormal.x) * kRadToDeg;
  float to = std::atan2(toNormal.y, toNormal.x) * kRadToDeg;
  // Keeps the arc turning anticlockwise across the jump of atan2: from 180 to -90 becomes 180 to
  // 270, a quarter turn instead of three quarters backwards.
  if (to < from) to += 360;
  profile.push_back({center + fromNormal * rounding, fromNormal});
  AddArc(profile, center, rounding, from, to, kCornerSteps);
}

}  // namespace

TriangleMesh RoundedBox(Vec3 size, float radius, int segments) {
  // A side of zero keeps a tiny half, because the texture coordinates divide by it.
  const Vec3 half = glm::max(size * 0.5f, Vec3(kTiny));
  // A radius above the smallest half would make `inner` negative and turn the clamp to the inner
  // box inside out.
  radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  segments = std::max(segments, 1);
  const Vec3 inner = half - radius;
  TriangleMesh mesh;
  for (int axis = 0; axis < 3; ++axis) {
    // Taking the axes in cyclic order makes u cross v point along +axis, which the winding of the
    // quads below relies on.
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    const std::vector<float> along = EdgeSamples(half[u], radius, segments);
    const std::vector<float> across = EdgeSamples(half[v], radius, segments);
    for (const float side : {1.0f, -1.0f}) {
      const auto first = static_cast<uint32_t>(mesh.vertices.size());
      for (const float b : across) {
        for (const float a : along) {
          Vec3 point;
          point[axis] = side * half[axis];
          point[u] = a;
          point[v] = b;
          // The nearest point of the inner box; the surface lies `radius` from it towards the grid
          // point. With half 1 and radius 0.5, (1, 0.707, 0) has its core at (0.5, 0.5, 0) and
          // moves to (0.962, 0.691, 0).
          const Vec3 core = glm::clamp(point, -inner, inner);
          Vec3 normal(0);
          normal[axis] = side;
          if (radius >= kTiny) normal = glm::normalize(point - core);
          AddVertex(mesh, radius >= kTiny ? core + normal * radius : point, normal,
                    {(a / half[u] + 1) / 2, (b / half[v] + 1) / 2});
        }
      }
      const auto row = static_cast<uint32_t>(along.size());
      for (uint32_t j = 0; j + 1 < across.size(); ++j) {
        for (uint32_t i = 0; i + 1 < row; ++i) {
          const uint32_t a = first + j * row + i;
          // Seen from outside, the opposite face has u and v mirrored, so its quads go round the
          // other way.
          if (side > 0) {
            AddQuad(mesh, a, a + 1, a + row + 1, a + row);
          } else {
            AddQuad(mesh, a, a + row, a + row + 1, a + 1);
          }
        }
      }
    }
  }
  mesh.Changed();
  return mesh;
}

TriangleMesh Ball(float radius, int segments) { return RoundedBox(Vec3(radius * 2), radius, segments); }

// The inner box shrinks to a line along y. A height below the diameter is raised to it, which
// gives a ball.
TriangleMesh Capsule(float radius, float height, int segments) {
  return RoundedBox({radius * 2, std::max(height, radius * 2), radius * 2}, radius, segments);
}

TriangleMesh Torus(float radius, float tubeRadius, int segments, int tubeSegments) {
  std::vector<ProfilePoint> profile;
  // The first point is not repeated at the end, since the closed profile joins the last one to it.
  for (int i = 0; i < tubeSegments; ++i) {
    const float radians = 2 * kPi * static_cast<float>(i) / static_cast<float>(tubeSegments);
    const Vec2 normal{std::cos(radians), std::sin(radians)};
    profile.push_back({Vec2(radius, 0) + normal * tubeRadius, normal});
  }
  return Revolve(profile, 0, 360, segments, true);
}

TriangleMesh Cylinder(float radius, float height, float rounding, int segments) {
  const float half = height / 2;
  rounding = std::clamp(rounding, 0.0f, std::min(radius, half));
  // The profile starts and ends on the axis, so it can stay open: the quads there collapse to one
  // triangle with area and one without.
  std::vector<ProfilePoint> profile{{{0, -half}, {0, -1}}};
  AddCorner(profile, {radius, -half}, {0, -1}, {1, 0}, rounding);
  AddCorner(profile, {radius, half}, {1, 0}, {0, 1}, rounding);
  profile.push_back({{0, half}, {0, 1}});
  return Revolve(profile, 0, 360, segments, false);
}

TriangleMesh Cone(float radius, float height, float rounding, int segments) {
  // Normal to the slope from (radius, 0) to (0, height): radius 3 and height 4 give (0.8, 0.6).
  const Vec2 side = glm::normalize(Vec2(height, radius));
  // A third of the smaller measure stays below the radius of the largest circle that fits the
  // profile and its mirror image, so the arc's centre cannot cross the axis.
  rounding = std::clamp(rounding, 0.0f, std::min(radius, height) / 3);
  std::vector<ProfilePoint> profile{{{0, 0}, {0, -1}}};
  if (rounding < kTiny) {
    AddCorner(profile, {radius, 0}, {0, -1}, side, 0);
  } else {
    // The arc touches the base and the slope; its centre lies `rounding` inside both.
    const float angle = std::atan2(side.y, side.x);
    // For radius 3, height 4 and rounding 0.5 the half angle is 63.4 degrees and its tangent 2, so
    // the centre is (2, 0.5), half a unit from both base and slope.
    const float along = rounding * std::tan((kPi / 2 + angle) / 2);
    const Vec2 center{radius - along, rounding};
    // AddArc leaves out its first point, so the end of the flat base is added here.
    profile.push_back({{center.x, 0}, {0, -1}});
    AddArc(profile, center, rounding, -90, angle * kRadToDeg, 4);
  }
  profile.push_back({{0, height}, side});
  return Revolve(profile, 0, 360, segments, false);
}

TriangleMesh Sector(const RingSector& sector) {
  const float inner = std::max(sector.innerRadius, 0.0f);
  const float outer = std::max(sector.outerRadius, inner + kTiny);
  const float half = sector.thickness / 2;
  // At most half the width and half the height, so that bevels at opposite corners meet but never
  // overlap.
  const float bevel = std::clamp(sector.bevel, 0.0f, std::min((outer - inner) / 2, half));
  // Anticlockwise in the plane of radius and height: up the outside, in along the top, down the inside.
  std::vector<ProfilePoint> profile;
  AddCorner(profile, {outer, -half}, {0, -1}, {1, 0}, bevel);
  AddCorner(profile, {outer, half}, {1, 0}, {0, 1}, bevel);
  AddCorner(profile, {inner, half}, {0, 1}, {-1, 0}, bevel);
  AddCorner(profile, {inner, -half}, {-1, 0}, {0, -1}, bevel);
  const float sweep = sector.endAngle - sector.startAngle;
  // Rounded up, so no step is wider than asked: 45 degrees at 6 a step is 7.5, hence 8 steps. The
  // floor of 0.1 avoids a division by zero.
  const int steps = std::max(1, CeilToInt(std::abs(sweep) / std::max(sector.degreesPerStep, 0.1f)));
  return Revolve(profile, sector.startAngle, sector.endAngle, steps, true);
}

TriangleMesh Revolve(const std::vector<ProfilePoint>& profile, float startAngle, float endAngle, int steps,
                     bool closed) {
  TriangleMesh mesh;
  const auto count = static_cast<uint32_t>(profile.size());
  if (count < 2) return mesh;
  steps = std::max(steps, 1);
  const float sweep = endAngle - startAngle;
  const bool backwards = sweep < 0;
  // There is one ring of vertices more than steps. A whole turn repeats its first ring too,
  // because the texture coordinate there is both 0 and 1.
  for (int i = 0; i <= steps; ++i) {
    const float angle = startAngle + sweep * static_cast<float>(i) / static_cast<float>(steps);
    const Vec3 out = Around(angle);
    for (const ProfilePoint& p : profile) {
      AddVertex(mesh, out * p.point.x + Vec3(0, p.point.y, 0),
                glm::normalize(out * p.normal.x + Vec3(0, p.normal.y, 0)),
                {static_cast<float>(i) / static_cast<float>(steps), p.point.y});
    }
  }
  const uint32_t edges = closed ? count : count - 1;
  for (uint32_t i = 0; i < static_cast<uint32_t>(steps); ++i) {
    for (uint32_t j = 0; j < edges; ++j) {
      const uint32_t a = i * count + j;
      const uint32_t b = (i + 1) * count + j;
      const uint32_t c = (i + 1) * count + (j + 1) % count;
      const uint32_t d = i * count + (j + 1) % count;
      // A backward sweep mirrors the surface, so the quads are reversed to keep facing outwards.
      if (backwards) {
        AddQuad(mesh, a, d, c, b);
      } else {
        AddQuad(mesh, a, b, c, d);
      }
    }
  }

  if (closed && std::abs(sweep) < 360 - kTiny) {
    // Each end is a fan around the average of the profile's points, which suits only profiles
    // whose whole outline can be seen from there.
    Vec2 middle(0);
    for (const ProfilePoint& p : profile) middle += p.point;
    middle /= static_cast<float>(count);
    for (const float angle : {startAngle, endAngle}) {
      const Vec3 out = Around(angle);
      const Vec3 along = Around(angle + 90);  // the way a growing angle moves
      // The start faces against the sweep and the end along it; a backward sweep swaps the two.
      const Vec3 facing = (angle == startAngle) != backwards ? -along : along;
      const auto first = static_cast<uint32_t>(mesh.vertices.size());
      AddVertex(mesh, out * middle.x + Vec3(0, middle.y, 0), facing);
      // The ends need vertices of their own, since those of the sweep carry the normals of the
      // side surface.
      for (const ProfilePoint& p : profile) AddVertex(mesh, out * p.point.x + Vec3(0, p.point.y, 0), facing);
      for (uint32_t j = 0; j < count; ++j) {
        uint32_t b = first + 1 + j;
        uint32_t c = first + 1 + (j + 1) % count;
        const Vec3 winding = glm::cross(mesh.vertices[b].position - mesh.vertices[first].position,
                                        mesh.vertices[c].position - mesh.vertices[first].position);
        // Comparing with the wanted normal settles the winding for both ends and both directions
        // of sweep.
        if (glm::dot(winding, facing) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {first, b, c});
      }
    }
  }
  mesh.Changed();
  return mesh;
}

std::vector<Vec3> HullPoints(const TriangleMesh& mesh) {
  std::vector<Vec3> points;
  if (mesh.vertices.empty()) return points;
  // Towards the corners, edges and faces of a cube (26), and between the corners and the faces (24).
  std::vector<Vec3> directions;
  for (int x = -1; x <= 1; ++x) {
    for (int y = -1; y <= 1; ++y) {
      for (int z = -1; z <= 1; ++z) {
        if (x != 0 || y != 0 || z != 0) directions.emplace_back(x, y, z);
      }
    }
  }
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 towards(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
    for (int axis = 0; axis < 3; ++axis) {
      Vec3 direction = towards;
      direction[axis] *= 2;
      directions.push_back(direction);
    }
  }
  for (const Vec3& direction : directions) {
    const LitVertex* farthest = &mesh.vertices.front();
    for (const LitVertex& vertex : mesh.vertices) {
      // Directions differ in length, which does no harm, as distances are compared only along the
      // same one. On a tie the first vertex stays.
      if (glm::dot(vertex.position, direction) > glm::dot(farthest->position, direction)) farthest = &vertex;
    }
    // Neighbouring directions often pick the same corner, so a sharp box yields just its 8
    // corners.
    if (std::ranges::find(points, farthest->position) == points.end()) points.push_back(farthest->position);
  }
  return points;
}

}  // namespace zembrel::shapes
