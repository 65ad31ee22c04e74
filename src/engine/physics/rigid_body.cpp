/*
 * Ties a component to a Bullet rigid body for as long as the world holds one for it. Velocity
 * getters read Bullet when that body exists and the component's own fields otherwise, while the
 * setters write both. Disabling copies the motion back into the fields before the world lets the
 * body go. Forces and torques are only summed here, by mode.
 */
#include "engine/physics/rigid_body.h"

#include "engine/core/errors.h"
#include "engine/core/shared.h"
#include "engine/physics/bullet_entry.h"

namespace zembrel {

using physics::BulletOf;

ZEMBREL_COMPONENT(RigidBody);

// Starts from no axes, so empty text frees all three. Order and repeats don't matter: "z x x" sets
// x and z. Capitals and commas throw, and `value` then keeps the axes read before the bad letter.
void ParseField(std::string_view text, Axes& value) {
  value = {};
  for (const char letter : text) {
    if (letter == 'x') {
      value.x = true;
    } else if (letter == 'y') {
      value.y = true;
    } else if (letter == 'z') {
      value.z = true;
    } else if (letter != ' ') {
      throw InvalidArgument(fmt::format("'{}' is not a set of axes; write them as \"x z\"", text));
    }
  }
}

void RigidBody::Describe(Fields<RigidBody>& f) {
  f.Add(FIELD(mass))
      .Add(FIELD(useGravity))
      .Add(FIELD(isKinematic))
      .Add(FIELD(drag))
      .Add(FIELD(angularDrag))
      .Add(FIELD(maxAngularVelocity))
      .Add(FIELD(freezeRotation))
      .Add(FIELD(freezePosition))
      .Add(FIELD(continuous))
      .Add(FIELD(onContactBegin));
}

void RigidBody::OnEnable() { Shared<PhysicsWorld>().Register(*this); }

void RigidBody::OnDisable() {
  // Must come before `Unregister`, as both getters read through `entry`.
  if (entry) {
    velocity = Velocity();
    angularVelocity = AngularVelocity();
  }
  if (auto* world = FindShared<PhysicsWorld>()) world->Unregister(*this);
}

// Its colliders may now belong to another body.
void RigidBody::OnParentChanged() {
  if (!IsRunning()) return;
  OnDisable();
  OnEnable();
}

void RigidBody::Changed(bool rejoin) {
  if (auto* world = FindShared<PhysicsWorld>()) world->Refresh(*this, rejoin);
}

void RigidBody::SetMass(float value) { Change(mass, value); }

void RigidBody::SetUseGravity(bool value) { Change(useGravity, value); }

void RigidBody::SetKinematic(bool value) { Change(isKinematic, value, true); }

// Only stored: unlike the mass, drag doesn't go through `Change`.
void RigidBody::SetDrag(float value) { drag = value; }
void RigidBody::SetAngularDrag(float value) { angularDrag = value; }

void RigidBody::SetMaxAngularVelocity(float value) {
  maxAngularVelocity = std::max(value, 0.0f);
  // Applies a lower limit at once: with a spin of (0, 10, 0), a limit of 7 leaves (0, 7, 0).
  SetAngularVelocity(AngularVelocity());
}

void RigidBody::SetFreezeRotation(Axes value) { Change(freezeRotation, value); }
void RigidBody::SetFreezePosition(Axes value) { Change(freezePosition, value); }

void RigidBody::SetContinuous(bool value) { Change(continuous, value); }

void RigidBody::SetDetectCollisions(bool value) { Change(detectCollisions, value, true); }

Vec3 RigidBody::Velocity() const {
  if (const btRigidBody* bt = BulletOf(entry)) {
    const btVector3& v = bt->getLinearVelocity();
    return {v.x(), v.y(), v.z()};
  }
  return velocity;
}

void RigidBody::SetVelocity(Vec3 value) {
  velocity = value;
  if (btRigidBody* bt = BulletOf(entry)) {
    bt->setLinearVelocity(btVector3(value.x, value.y, value.z));
    // A zero velocity doesn't wake a sleeping body.
    if (value != Vec3(0)) bt->activate(true);
  }
}

Vec3 RigidBody::AngularVelocity() const {
  if (const btRigidBody* bt = BulletOf(entry)) {
    const btVector3& v = bt->getAngularVelocity();
    return {v.x(), v.y(), v.z()};
  }
  return angularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 value) {
  const float length = glm::length(value);
  // Shortens the spin but keeps its axis: under a limit of 5, (0, 6, 8) has length 10 and becomes
  // (0, 3, 4).
  if (length > maxAngularVelocity) value *= maxAngularVelocity / length;
  angularVelocity = value;
  if (btRigidBody* bt = BulletOf(entry)) {
    bt->setAngularVelocity(btVector3(value.x, value.y, value.z));
    if (value != Vec3(0)) bt->activate(true);
  }
}

void RigidBody::AddForce(Vec3 amount, ForceMode mode) { forces[static_cast<int>(mode)] += amount; }
void RigidBody::AddTorque(Vec3 amount, ForceMode mode) { torques[static_cast<int>(mode)] += amount; }

bool RigidBody::IsSleeping() const {
  const btRigidBody* bt = BulletOf(entry);
  // False without a Bullet body.
  return bt && !bt->isActive();
}

void RigidBody::WakeUp() {
  if (btRigidBody* bt = BulletOf(entry)) bt->activate(true);
}

void RigidBody::Sleep() {
  // Velocities are cleared first, so that a later wake starts from rest. Kinematic bodies are left
  // as they are.
  if (btRigidBody* bt = BulletOf(entry); bt && !isKinematic) {
    bt->setLinearVelocity(btVector3(0, 0, 0));
    bt->setAngularVelocity(btVector3(0, 0, 0));
    bt->setActivationState(ISLAND_SLEEPING);
  }
}

}  // namespace zembrel
