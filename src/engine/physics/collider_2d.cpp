/*
 * Finds flat outlines by point, circle, ray or one another. Running colliders enter a shared list,
 * which `Select` filters by layer for the queries to test. Two ways lead to an answer: point and
 * 3D ray tests carry the ray into the object's space and check it against the local outline, while
 * circle, overlap and 2D ray tests carry the outline into the world and work on its edges.
 * Outlines are worked out anew for each test, so a moved object needs no update here.
 */
#include "engine/physics/collider_2d.h"

#include <algorithm>

#include "engine/core/shared.h"
#include "engine/physics/physics_pickers.h"

namespace zembrel {
namespace {

// The running colliders, in the order they came to life, and their picker.
struct Colliders2D {
  std::vector<Collider2D*> running;
  // Declared before `picking`, whose initializer registers it: members are built in this order.
  Collider2DPicker picker;
  Subscription picking = Shared<Pickers>().Register(PickStage::Colliders2D, picker);
};

// Even-odd rule: counts the edges that a line from the point towards +x crosses; an odd count
// means inside. An empty path makes j wrap round, but then the loop never runs.
bool Holds(const std::vector<Vec2>& path, Vec2 point) {
  bool inside = false;
  for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
    const Vec2 a = path[i];
    const Vec2 b = path[j];
    // Comparing with > on both ends counts a corner shared by two edges once where the outline
    // passes through the point's height. It also rules out level edges, so the division is never
    // by zero.
    if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return path.size() >= 3 && inside;
}

float Cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Each segment's ends must lie on different sides of the other's line. A product of zero counts as
// the negative side, so segments on one line do not cross.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const float d1 = Cross2(d - c, a - c);
  const float d2 = Cross2(d - c, b - c);
  const float d3 = Cross2(b - a, c - a);
  const float d4 = Cross2(b - a, d - a);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Where the ray from `origin` along the unit `direction` first meets the segment, as a distance.
std::optional<float> RayMeetsSegment(Vec2 origin, Vec2 direction, Vec2 a, Vec2 b) {
  const Vec2 edge = b - a;
  const float denominator = Cross2(direction, edge);
  if (std::abs(denominator) < 1e-12f) return std::nullopt;
  // Solves origin + direction * distance = a + edge * along. From (0, 0) along (1, 0), with the
  // edge from (2, -1) to (2, 1), the denominator is 2, the distance 4 / 2 = 2 and along 1 / 2, the
  // middle of the edge.
  const float distance = Cross2(a - origin, edge) / denominator;
  const float along = Cross2(a - origin, direction) / denominator;
  if (distance < 0 || along < 0 || along > 1) return std::nullopt;
  return distance;
}

float DistanceToSegment(Vec2 point, Vec2 a, Vec2 b) {
  const Vec2 along = b - a;
  // This is the squared length, which makes t a fraction of the segment. A segment of no length is
  // measured as the point a.
  const float length = glm::dot(along, along);
  const float t = length > 0 ? Clamp01(glm::dot(point - a, along) / length) : 0;
  return glm::distance(point, a + along * t);
}

template <class Matches>
std::vector<Ref<Collider2D>> Select(int layerMask, Matches matches) {
  std::vector<Ref<Collider2D>> found;
  const auto* colliders = FindShared<Colliders2D>();
  if (!colliders) return found;
  for (Collider2D* collider : colliders->running) {
    const Object& object = collider->GetObject();
    // Bit n of the mask stands for layer n: mask 8 takes layer 3 only. Objects already doomed are
    // left out though their colliders still run.
    if ((layerMask >> (object.Layer() & 31) & 1) && !object.IsDoomed() && matches(*collider)) found.push_back(collider);
  }
  return found;
}

}  // namespace

ZEMBREL_COMPONENT(BoxCollider2D);
ZEMBREL_COMPONENT(PolygonCollider2D);

void Collider2D::Describe(Fields<Collider2D>& f) { f.Add(FIELD(offset)).Add(FIELD(isTrigger)); }

// A collider that is disabled and enabled again goes to the end, which changes its place in the
// query results.
void Collider2D::OnEnable() { Shared<Colliders2D>().running.push_back(this); }

void Collider2D::OnDisable() {
  if (auto* colliders = FindShared<Colliders2D>()) std::erase(colliders->running, this);
}

std::vector<Vec2> Collider2D::WorldPath() const {
  const Mat4& matrix = GetObject().WorldMatrix();
  std::vector<Vec2> path = LocalPath();
  for (Vec2& point : path) point = Vec2(matrix * Vec4(point, 0, 1));
  return path;
}

Rect Collider2D::Bounds() const {
  const std::vector<Vec2> path = WorldPath();
  // An empty outline has no first corner to start from, so the object's position takes its place.
  if (path.empty()) return {Vec2(GetObject().WorldPosition()), Vec2(0)};
  Vec2 low = path.front();
  Vec2 high = path.front();
  for (const Vec2& point : path) {
    low = glm::min(low, point);
    high = glm::max(high, point);
  }
  return Rect::FromCorners(low, high);
}

std::optional<std::pair<Vec2, float>> Collider2D::Cross(const Ray& ray) const {
  Mat4 matrix = GetObject().WorldMatrix();
  // A flat object, scaled to nothing along z, still has a plane.
  if (Vec3(matrix[2]) == Vec3(0)) matrix[2] = Vec4(0, 0, 1, 0);
  // An object scaled to nothing along x or y has no inverse, and so is never crossed.
  if (std::abs(glm::determinant(matrix)) < 1e-30f) return std::nullopt;
  const Mat4 toLocal = glm::inverse(matrix);
  const Vec3 origin = toLocal * Vec4(ray.origin, 1);
  const Vec3 direction = toLocal * Vec4(ray.direction, 0);
  if (std::abs(direction.z) < 1e-12f) return std::nullopt;
  // The direction is carried over without being normalized, so t is the same multiple in the world
  // as here. A local height of 5 with direction.z = -2 gives t = 2.5.
  const float t = -origin.z / direction.z;
  return std::pair(Vec2(origin + direction * t), t);
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
  // The sign of t is ignored here, so the object's depth along z, before or behind 0, makes no
  // difference.
  const auto crossing = Cross({Vec3(worldPoint, 0), Vec3(0, 0, 1)});
  return crossing && Holds(LocalPath(), crossing->first);
}

std::optional<float> Collider2D::Intersect(const Ray& ray) const {
  const auto crossing = Cross(ray);
  if (!crossing || crossing->second < 0 || !Holds(LocalPath(), crossing->first)) return std::nullopt;
  // Turns the multiple into a world distance: t = 3 along a direction of length 2 is 6.
  return crossing->second * glm::length(ray.direction);
}

void BoxCollider2D::Describe(Fields<BoxCollider2D>& f) { f.Base<Collider2D>().Add(FIELD(size)); }

std::vector<Vec2> BoxCollider2D::LocalPath() const {
  const Vec2 half = size * 0.5f;
  const Vec2 center = Offset();
  // The corners go round the box in turn, as the edge loops join each one to the next and the last
  // to the first.
  return {center - half, center + Vec2(half.x, -half.y), center + half, center + Vec2(-half.x, half.y)};
}

void PolygonCollider2D::Describe(Fields<PolygonCollider2D>& f) { f.Base<Collider2D>().Add(FIELD(points)); }

std::vector<Vec2> PolygonCollider2D::LocalPath() const {
  std::vector<Vec2> path = points;
  for (Vec2& point : path) point += Offset();
  return path;
}

std::vector<Ref<Collider2D>> OverlapPointAll(Vec2 worldPoint, int layerMask) {
  return Select(layerMask, [&](const Collider2D& collider) { return collider.OverlapPoint(worldPoint); });
}

std::vector<Ref<Collider2D>> OverlapCircleAll(Vec2 center, float radius, int layerMask) {
  return Select(layerMask, [&](const Collider2D& collider) {
    const std::vector<Vec2> path = collider.WorldPath();
    if (path.size() < 3) return false;
    // A circle well inside a large outline may come near no edge, so its centre is tested first.
    if (Holds(path, center)) return true;
    for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
      if (DistanceToSegment(center, path[j], path[i]) <= radius) return true;
    }
    return false;
  });
}

bool Overlap(const Collider2D& a, const Collider2D& b) {
  const std::vector<Vec2> first = a.WorldPath();
  const std::vector<Vec2> second = b.WorldPath();
  if (first.size() < 3 || second.size() < 3) return false;
  // One corner of each is enough: if no edges cross, an outline lies wholly inside the other or
  // wholly outside it. The size check above also keeps front() off an empty path.
  if (Holds(first, second.front()) || Holds(second, first.front())) return true;
  for (std::size_t i = 0, j = first.size() - 1; i < first.size(); j = i++) {
    for (std::size_t k = 0, l = second.size() - 1; k < second.size(); l = k++) {
      if (SegmentsCross(first[j], first[i], second[l], second[k])) return true;
    }
  }
  return false;
}

std::vector<RaycastHit2D> IntersectRayAll2D(const Ray& ray, int layerMask) {
  std::vector<RaycastHit2D> hits;
  for (const Ref<Collider2D>& collider : Select(layerMask, [](const Collider2D&) { return true; })) {
    if (const auto distance = collider->Intersect(ray)) {
      // A zero direction never gets here, since `Cross` finds no crossing for it, so normalize has
      // a length to divide by.
      hits.push_back({collider, ray.origin + glm::normalize(ray.direction) * *distance, *distance});
    }
  }
  // Stable, so hits at equal distances keep the order in which their colliders were enabled.
  std::ranges::stable_sort(hits, {}, &RaycastHit2D::distance);
  return hits;
}

std::vector<RaycastHit2D> RaycastAll2D(Vec2 origin, Vec2 direction, float maxDistance, int layerMask) {
  const float length = glm::length(direction);
  // With a unit direction the distances found along it are world lengths, to be compared with
  // maxDistance. A zero direction leaves only the test for the origin.
  const Vec2 unit = length > 0 ? direction / length : Vec2(0);
  std::vector<RaycastHit2D> hits;
  for (const Ref<Collider2D>& collider : Select(layerMask, [](const Collider2D&) { return true; })) {
    const std::vector<Vec2> path = collider->WorldPath();
    std::optional<float> nearest;
    if (Holds(path, origin)) {
      nearest = 0;
    } else if (length > 0) {
      for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        const auto distance = RayMeetsSegment(origin, unit, path[j], path[i]);
        // A ray can meet a concave outline's edges several times; the nearest meeting is kept.
        if (distance && (!nearest || *distance < *nearest)) nearest = distance;
      }
    }
    if (nearest && *nearest <= maxDistance) hits.push_back({collider, Vec3(origin + unit * *nearest, 0), *nearest});
  }
  std::ranges::stable_sort(hits, {}, &RaycastHit2D::distance);
  return hits;
}

}  // namespace zembrel
