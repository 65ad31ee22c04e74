/*
 * Converts between angles and directions, blends and applies rotations, and asks the physics
 * worlds what lies in a circle, in a cone or under a screen point. Callers give degrees, and a
 * division by `kDegrees` turns them into the radians that the trigonometry and glm expect. Euler
 * angles pass through `FromEuler` into quaternions, are combined there, and return through
 * `ToEuler` where the caller wants angles back. Nothing is remembered between calls except the
 * circle query's result buffer, which lives in the global pool and is overwritten by the next such
 * query.
 */
#include "frame/vectors.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/scene/object.h"
#include "engine/view/camera.h"
#include "engine/view/debug_lines.h"
#include "frame/global.h"

namespace zembrel::frame {

namespace {

constexpr float kDegrees = 57.29577951308232f;
constexpr float kNearZero = 1e-5f;

}  // namespace

float GetAngleByVector2(Vec2 v) {
  if (v == Vec2(0)) return 0;
  const float x = v.x == 0 ? 0.001f : v.x;
  float angle = std::atan(v.y / x) * kDegrees;
  // The arc tangent covers only -90 to 90, so a vector pointing left needs half a turn more: (-1,
  // 1) gives -45 and then 135. One pointing right and down, such as (1, -1), gives -45, which the
  // next line lifts to 315.
  if (x < 0) angle += 180;
  if (angle < 0) angle += 360;
  return angle;
}

Vec2 GetVector2ByAngle(float angle) { return {std::cos(angle / kDegrees), std::sin(angle / kDegrees)}; }

Vec2 RotateVector2D(Vec2 vector, float angle) {
  const float c = std::cos(angle / kDegrees);
  const float s = std::sin(angle / kDegrees);
  return {vector.x * c - vector.y * s, vector.x * s + vector.y * c};
}

Vec2 GetMirroredPoint2D(Vec2 origin, Vec2 start, Vec2 end) {
  const float length = glm::length(end - start);
  // Points that nearly meet define no direction. A zero `d` avoids the division and cancels the
  // projection below, leaving `start + w`.
  const Vec2 d = length <= kNearZero ? Vec2(0) : (end - start) / length;
  const Vec2 w = start - origin;
  // With origin (1, 2), start (0, 0) and end (1, 0), `w` is (-1, -2) and its dot product with `d`
  // is -1, so the result is (1, -2).
  return start + w - 2 * glm::dot(w, d) * d;
}

Vec2 GetMirroredPoint2DByAngle(Vec2 origin, Vec2 start, float angle) {
  return GetMirroredPoint2D(origin, start, start + GetVector2ByAngle(angle));
}

Vec3 RotateVector(Vec3 vector, Vec3 axis, float angle) {
  // The axis may have any length but zero, since normalizing divides by it.
  return glm::angleAxis(angle / kDegrees, glm::normalize(axis)) * vector;
}

namespace {

glm::quat FromEuler(Vec3 degrees) {
  return glm::quat_cast(glm::eulerAngleYXZ(degrees.y / kDegrees, degrees.x / kDegrees, degrees.z / kDegrees));
}

Vec3 ToEuler(const glm::quat& rotation) {
  float y = 0;
  float x = 0;
  float z = 0;
  // glm hands the angles out in the order y, x, z, matching the composition in `FromEuler`; the
  // return statement puts them back in x, y, z order.
  glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), y, x, z);
  const auto standard = [](float radians) {
    // `fmod` keeps the sign, so -90 is still -90 here and becomes 270 on the next line.
    const float degrees = std::fmod(radians * kDegrees, 360.0f);
    return degrees < 0 ? degrees + 360 : degrees;
  };
  return {standard(x), standard(y), standard(z)};
}

// The linear blend of two rotations, the shorter way round, with the fraction clamped to 0..1.
glm::quat Blend(const glm::quat& a, glm::quat b, float scale) {
  // A quaternion and its negative are the same rotation, so the flip changes the path of the blend
  // but not where it ends.
  if (glm::dot(a, b) < 0) b = -b;
  const float t = std::clamp(scale, 0.0f, 1.0f);
  return glm::normalize(a * (1 - t) + b * t);
}

}  // namespace

Vec3 LerpEuler(Vec3 from, Vec3 to, float scale) { return ToEuler(Blend(FromEuler(from), FromEuler(to), scale)); }

void LerpToEuler(Object& target, Vec3 to, float scale) {
  target.SetWorldRotation(Blend(target.WorldRotationQuat(), FromEuler(to), scale));
}

void RotateTransform(Object& target, Vec3 axis, float angle, Space refer) {
  const glm::quat current = FromEuler(target.LocalRotation());
  const glm::quat turn = glm::angleAxis(angle / kDegrees, glm::normalize(axis));
  // The right-hand factor acts first, so the order of the product decides whose axes the turn is
  // about.
  target.SetLocalRotation(ToEuler(refer == Space::Self ? current * turn : turn * current));
}

void SetPosAroundTarget(Object& which, const Object& target, float R, float H, float angle) {
  const Vec3 centre = target.WorldPosition();
  const float a = angle / kDegrees;
  // At angle 0 the object stands `R` toward -z from the centre, at 90 degrees `R` toward -x.
  which.SetWorldPosition({centre.x - R * std::sin(a), centre.y + H, centre.z - R * std::cos(a)});
}

std::vector<Ref<Collider2D>>& GetAllCollider2DsInCircle(const Object& center, float radius) {
  using Buffer = std::shared_ptr<std::vector<Ref<Collider2D>>>;
  constexpr std::string_view kKey = "hitColliders";
  Global& global = Global::Its();
  const std::any stored = global.ObjectFromPool(kKey);
  // The pool shares ownership of the vector, which keeps the returned reference valid after this
  // local pointer is gone.
  Buffer buffer = stored.has_value() ? std::any_cast<Buffer>(stored) : nullptr;
  if (!buffer) {
    buffer = std::make_shared<std::vector<Ref<Collider2D>>>(kHitColliderSlots);
    global.ToPool(kKey, buffer);
  }
  const std::vector<Ref<Collider2D>> found = OverlapCircleAll(Vec2(center.WorldPosition()), radius);
  // Colliders beyond the last slot are dropped. Nothing is cleared: a query that finds 5 followed
  // by one that finds 2 leaves slots 2 to 4 from the first.
  std::copy_n(found.begin(), std::min<std::size_t>(found.size(), kHitColliderSlots), buffer->begin());
  return *buffer;
}

std::vector<Ref<Collider2D>> GetAllCollider2DsInConeArea(const Object& start, float forwardAngle, float coneAngle,
                                                         float maxDistance) {
  const Vec2 origin(start.WorldPosition());
  const double rays = 2.0 * maxDistance;
  // The whole numbers from 0 below `rays`: none for a reach that is not positive, NaN among them.
  const int count = rays > kMaxConeRays ? kMaxConeRays : rays > 0 ? static_cast<int>(std::ceil(rays)) : 0;
  std::vector<Ref<Collider2D>> found;
  // A lone ray, for a reach of 1/2 or less, points along the cone's first edge.
  const float spread = rays > kMaxConeRays ? coneAngle / (kMaxConeRays - 1)
                       : rays > 1          ? coneAngle / static_cast<float>(rays - 1)
                                           : 0;
  for (int i = 0; i < count; ++i) {
    // A reach of 2.5 and a cone of 90 around 0 give 5 rays spaced 90 / 4 = 22.5 apart, at -45,
    // -22.5, 0, 22.5 and 45.
    const float angle = forwardAngle - coneAngle / 2 + static_cast<float>(i) * spread;
    for (const RaycastHit2D& hit : RaycastAll2D(origin, GetVector2ByAngle(angle), maxDistance)) {
      found.push_back(hit.collider);
    }
  }
  return found;
}

bool CheckCollision2D(const Collider2D& collider1, const Collider2D& collider2) {
  // Compared by address, so a collider passed twice does not collide with itself.
  return &collider1 != &collider2 && Overlap(collider1, collider2);
}

bool GetPosInWorld2DForScreenPos(Vec2 screenPos, Vec2& hitPoint, int hitLayers) {
  // Cleared before the checks, so that both failing returns leave it zero.
  hitPoint = Vec2(0);
  const Ref<Camera> camera = Camera::Main();
  if (!camera) return false;
  const Ray ray = camera->ScreenPointToRay(screenPos);
  const std::vector<RaycastHit2D> hits = RaycastAll2D(Vec2(ray.origin), Vec2(ray.direction), kUnlimited, hitLayers);
  if (hits.empty()) return false;
  hitPoint = Vec2(hits.front().point);
  return true;
}

bool GetPosInWorldForScreenPos(Vec2 screenPos, Vec3& hitPoint, int hitLayers) {
  hitPoint = Vec3(0);
  const Ref<Camera> camera = Camera::Main();
  if (!camera) return false;
  const std::optional<RaycastHit> hit =
      Shared<PhysicsWorld>().Raycast(camera->ScreenPointToRay(screenPos), kUnlimited, hitLayers);
  if (!hit) return false;
  hitPoint = hit->point;
  return true;
}

void DrawLine(Vec3 from, Vec3 to) { zembrel::DrawLine(from, to, Color::FromRgb(0xff0000)); }

}  // namespace zembrel::frame
