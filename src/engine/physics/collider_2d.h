#pragma once

#include <optional>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"

namespace zembrel {

// A flat outline in its object's xy plane, which taps, drags and overlap queries find. Nothing moves it but its object:
// it follows the object's pose, also a turned, scaled or mirrored one. Only running colliders are found; triggers are
// found like the others.
//
// Fields: offset (in the object's space), isTrigger (false).
class Collider2D : public Component {
 public:
  static void Describe(Fields<Collider2D>& f);

  Vec2 Offset() const { return offset; }
  void SetOffset(Vec2 value) { offset = value; }
  bool IsTrigger() const { return isTrigger; }
  void SetTrigger(bool value) { isTrigger = value; }

  // The outline in the object's space, offset included.
  virtual std::vector<Vec2> LocalPath() const = 0;
  // The outline in the world's xy plane.
  std::vector<Vec2> WorldPath() const;
  // The box around the world outline.
  Rect Bounds() const;

  // Whether the line through the world point along z crosses the outline (inside by the even-odd rule, so concave
  // outlines work).
  bool OverlapPoint(Vec2 worldPoint) const;
  // How far along the ray it crosses the object's plane inside the outline, if it does ahead of the ray's origin.
  std::optional<float> Intersect(const Ray& ray) const;

 private:
  void OnEnable() override;
  void OnDisable() override;
  // Where the line meets the plane, in the object's space, and at which multiple of the direction.
  std::optional<std::pair<Vec2, float>> Cross(const Ray& ray) const;

  Vec2 offset{0};
  bool isTrigger = false;
};

// Fields: size (1 1), with those of Collider2D.
class BoxCollider2D : public Collider2D {
 public:
  static void Describe(Fields<BoxCollider2D>& f);

  Vec2 Size() const { return size; }
  void SetSize(Vec2 value) { size = value; }
  std::vector<Vec2> LocalPath() const override;

 private:
  Vec2 size{1};
};

// Fields: points ("x y, x y, ..."), with those of Collider2D. Fewer than three points hold nothing.
class PolygonCollider2D : public Collider2D {
 public:
  static void Describe(Fields<PolygonCollider2D>& f);

  const std::vector<Vec2>& Points() const { return points; }
  void SetPoints(std::vector<Vec2> value) { points = std::move(value); }
  std::vector<Vec2> LocalPath() const override;

 private:
  std::vector<Vec2> points;
};

// The running 2D colliders on a layer of the mask that hold the point, in the order they came to life.
std::vector<Ref<Collider2D>> OverlapPointAll(Vec2 worldPoint, int layerMask = kAllLayers);
// Those whose outline lies within `radius` of the centre, or holds it.
std::vector<Ref<Collider2D>> OverlapCircleAll(Vec2 center, float radius, int layerMask = kAllLayers);
// Whether the two outlines cross or one holds the other.
bool Overlap(const Collider2D& a, const Collider2D& b);

struct RaycastHit2D {
  Ref<Collider2D> collider;
  Vec3 point{0};
  float distance = 0;
};
// The colliders whose planes a 3D ray crosses inside their outlines, ahead of its origin, nearest first: what a camera
// sees under a screen point.
std::vector<RaycastHit2D> IntersectRayAll2D(const Ray& ray, int layerMask = kAllLayers);
// The colliders that a ray in the xy plane meets within `maxDistance`, nearest first; one that holds the origin is met
// at distance 0, and so is every one that holds it when the direction is zero.
std::vector<RaycastHit2D> RaycastAll2D(Vec2 origin, Vec2 direction, float maxDistance = kUnlimited,
                                       int layerMask = kAllLayers);

}  // namespace zembrel
