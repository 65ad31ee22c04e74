/*
 * Keeps a timed queue of the places its object has passed and draws it as a strip of triangles
 * facing the eye. The late update drops expired points from the front, adds the object's position
 * at the back and raises `revision` when the queue changed. Drawing rebuilds the mesh only if
 * `revision` or the eye differs from the last build.
 */
#include "engine/mesh/trail.h"

#include "engine/async/scheduler.h"
#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(Trail);

void Trail::Describe(Fields<Trail>& f) {
  f.Base<MeshSource>()
      .Add(FIELD(time))
      .Add(FIELD(width))
      .Add(FIELD(endWidth))
      .Add(FIELD(minVertexDistance))
      .Add(FIELD(color))
      .Add(FIELD(emitting));
}

void Trail::OnCreate() {
  if (color) SetColor(*color);
}

void Trail::Clear() {
  points.clear();
  ++revision;
  World::Touch();
}

void Trail::OnLateUpdate() {
  const double now = Time::Seconds();
  const size_t before = points.size();
  while (!points.empty() && now - points.front().time > time) points.pop_front();
  bool changed = points.size() != before;
  const Vec3 head = GetObject().WorldPosition();
  // With a minVertexDistance above 0, an object at rest adds nothing until the queue runs empty;
  // then one point goes in, too few to draw.
  if (emitting && (points.empty() || glm::distance(points.back().position, head) >= minVertexDistance)) {
    points.push_back({head, now});
    changed = true;
  }
  if (changed) {
    ++revision;
    World::Touch();
  }
}

void Trail::AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) {
  if (points.size() < 2) return;
  const Vec3 eye = view.Position();
  if (builtRevision != revision || builtFor != eye) Rebuild(eye);
  if (!frustum.Overlaps(ribbon->Bounds())) return;
  const MaterialPropertyBlock none;
  list.Add({.mesh = ribbon,
            .color = material->ColorOf(kColorProperty, none),
            .tint = material->ColorOf(kTintColorProperty, none),
            .surface = material->GetSurface(),
            .twoSided = true});
}

void Trail::Rebuild(Vec3 eye) {
  builtRevision = revision;
  builtFor = eye;
  TriangleMesh& mesh = *ribbon;
  mesh.vertices.clear();
  mesh.indices.clear();
  const double now = Time::Seconds();
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3 p = points[i].position;
    // From the previous point to the next, clamped at the ends: of three points, the first takes 1
    // - 0, the middle 2 - 0, the last 2 - 1.
    const Vec3 along = points[std::min(i + 1, points.size() - 1)].position - points[i > 0 ? i - 1 : 0].position;
    const Vec3 toEye = eye - p;
    Vec3 side = glm::cross(along, toEye);
    // The cross product vanishes where the path runs straight at the eye or the neighbours
    // coincide, and could not be normalized.
    side = glm::dot(side, side) > 1e-12f ? glm::normalize(side) : Vec3(1, 0, 0);
    // 0 at the head, 1 where the point is about to go.
    const float age = time > 0 ? Clamp01(static_cast<float>((now - points[i].time) / time)) : 1;
    const float halfWidth = Lerp(width, endWidth, age) / 2;
    const Rgba8 fade{255, 255, 255, static_cast<uint8_t>((1 - age) * 255 + 0.5f)};
    const Vec3 normal = glm::dot(toEye, toEye) > 0 ? glm::normalize(toEye) : Vec3(0, 0, 1);
    mesh.vertices.push_back({p - side * halfWidth, normal, {age, 0}, fade});
    mesh.vertices.push_back({p + side * halfWidth, normal, {age, 1}, fade});
    if (i > 0) {
      // Point i owns vertices 2i and 2i + 1; for i = 1 the triangles are 0 2 3 and 0 3 1.
      const auto a = static_cast<uint32_t>(2 * i - 2);
      mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
  }
  mesh.Changed();
}

}  // namespace zembrel
