/*
 * Ties colliders to the shared physics world: enabling registers one, disabling unregisters it,
 * and a changed setting refreshes it there. The setters go through `Changed`, which reaches the
 * world only while the collider runs. Friction and bounciness pass false for `reshape`, since they
 * leave the shape as it is. A helper makes hull points for slices of a ring.
 */
#include "engine/physics/collider.h"

#include "engine/core/shared.h"
#include "engine/physics/bullet_entry.h"

namespace zembrel {

ZEMBREL_COMPONENT(BoxCollider);
ZEMBREL_COMPONENT(SphereCollider);
ZEMBREL_COMPONENT(ConvexHullCollider);

void Collider::Describe(Fields<Collider>& f) { f.Add(FIELD(center)).Add(FIELD(friction)).Add(FIELD(bounciness)); }

void Collider::OnEnable() { Shared<PhysicsWorld>().Register(*this); }

void Collider::OnDisable() {
  if (auto* world = FindShared<PhysicsWorld>()) world->Unregister(*this);
}

// A new parent can mean another body above and another pose, so this counts as a change of shape.
void Collider::OnParentChanged() { Changed(); }

void Collider::Changed(bool reshape) {
  if (auto* world = FindShared<PhysicsWorld>(); world && IsRunning()) world->Refresh(*this, reshape);
}

void Collider::SetCenter(Vec3 value) { Change(center, value); }

void Collider::SetFriction(float value) { Change(friction, value, false); }

void Collider::SetBounciness(float value) { Change(bounciness, value, false); }

// Bodies that are not running are passed over, so the search can end at one farther up.
Ref<RigidBody> Collider::AttachedBody() const {
  for (const Object* object = &GetObject(); object; object = object->ParentPtr()) {
    for (const Ref<RigidBody>& body : object->GetAll<RigidBody>()) {
      if (body->IsRunning()) return body;
    }
  }
  return nullptr;
}

void BoxCollider::Describe(Fields<BoxCollider>& f) { f.Base<Collider>().Add(FIELD(size)); }

void BoxCollider::SetSize(Vec3 value) { Change(size, value); }

void SphereCollider::Describe(Fields<SphereCollider>& f) { f.Base<Collider>().Add(FIELD(radius)); }

void SphereCollider::SetRadius(float value) { Change(radius, value); }

void ConvexHullCollider::Describe(Fields<ConvexHullCollider>& f) { f.Base<Collider>().Add(FIELD(points)); }

// Unlike the other setters this compares nothing: setting equal points refreshes the shape too.
void ConvexHullCollider::SetPoints(std::vector<Vec3> value) {
  points = std::move(value);
  Changed();
}

std::vector<Vec3> RingSlicePoints(float innerRadius, float outerRadius, float fromDegrees, float toDegrees,
                                  float height) {
  // Enough points along the arcs that the straight chords stay close to them.
  const int steps = std::max(1, CeilToInt(std::abs(toDegrees - fromDegrees) / 10));
  std::vector<Vec3> points;
  for (int i = 0; i <= steps; ++i) {
    // At most 10 degrees to a step: 25 degrees give 3 steps, so 4 angles of 4 points each, 16 in
    // all. The minimum of one step keeps this division valid when both angles are equal.
    const float angle = LerpUnclamped(fromDegrees, toDegrees, static_cast<float>(i) / steps) * kDegToRad;
    const Vec3 direction(std::cos(angle), 0, -std::sin(angle));
    for (const float radius : {innerRadius, outerRadius}) {
      for (const float y : {-height / 2, height / 2}) points.push_back(direction * radius + Vec3(0, y, 0));
    }
  }
  return points;
}

}  // namespace zembrel
