#pragma once

#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"

namespace zembrel {

// A solid shape in its object's space, scaled with the object. It belongs to the nearest `RigidBody` on its object or
// above it; with none, it stands where its object stands, and follows it when the object is moved.
//
// Fields: center (in the object's space), friction (0.6), bounciness (0). A body takes the friction and bounciness of
// its first collider.
class Collider : public Component {
 public:
  static void Describe(Fields<Collider>& f);

  Vec3 Center() const { return center; }
  void SetCenter(Vec3 value);
  float Friction() const { return friction; }
  void SetFriction(float value);
  float Bounciness() const { return bounciness; }
  void SetBounciness(float value);
  // The body it moves with; empty when it stands still.
  Ref<RigidBody> AttachedBody() const;

 protected:
  // The shape changed, or else only the material.
  void Changed(bool reshape = true);
  template <class V>
  void Change(V& member, V value, bool reshape = true) {
    if (std::exchange(member, value) != value) Changed(reshape);
  }

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;

  void OnEnable() override;
  void OnDisable() override;
  void OnParentChanged() override;

  Vec3 center{0};
  float friction = 0.6f;
  float bounciness = 0;
  void* entry = nullptr;
};

// Fields: size (1 1 1), with those of Collider.
class BoxCollider : public Collider {
 public:
  static void Describe(Fields<BoxCollider>& f);

  Vec3 Size() const { return size; }
  void SetSize(Vec3 value);

 private:
  Vec3 size{1};
};

// Scaled by the largest of its object's scales. Fields: radius (0.5), with those of Collider.
class SphereCollider : public Collider {
 public:
  static void Describe(Fields<SphereCollider>& f);

  float Radius() const { return radius; }
  void SetRadius(float value);

 private:
  float radius = 0.5f;
};

// The smallest convex solid around its points, rounded 0.04 beyond them. Fields: points ("x y z, x y z, ..."), with
// those of Collider.
class ConvexHullCollider : public Collider {
 public:
  static void Describe(Fields<ConvexHullCollider>& f);

  const std::vector<Vec3>& Points() const { return points; }
  void SetPoints(std::vector<Vec3> value);

 private:
  std::vector<Vec3> points;
};

// The corners of a slice of a ring about the y axis, from `fromDegrees` to `toDegrees` (counter-clockwise seen from
// above, 0 along x), between the two radii and from -height/2 to height/2. A slice of more than about 30 degrees
// should be cut into several, since each is one convex hull.
std::vector<Vec3> RingSlicePoints(float innerRadius, float outerRadius, float fromDegrees, float toDegrees,
                                  float height);

}  // namespace zembrel
