#pragma once

#include <array>
#include <string_view>

#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"

namespace zembrel {

// How `AddForce` and `AddTorque` take their amount: a force over the next step, an impulse, or an acceleration or a
// change of velocity that ignores the mass.
enum class ForceMode { Force, Impulse, Acceleration, VelocityChange };
constexpr std::string_view EnumNames(ForceMode) { return "force impulse acceleration velocityChange"; }

// Which of x, y and z are chosen. In templates: "x z", "xyz", or "" for none.
struct Axes {
  bool x = false;
  bool y = false;
  bool z = false;

  bool Any() const { return x || y || z; }
  bool operator==(const Axes&) const = default;
};
void ParseField(std::string_view text, Axes& value);

// Moves its object under gravity, forces and contacts, with the colliders on the object and below it (those without
// a body of their own) as one shape. The pose it writes is the object's world pose; a pose that game code writes
// moves the body there at the next step, and wakes it.
//
// Fields: mass (1), useGravity (true), isKinematic (false: moved only by its pose, pushing others), drag and
// angularDrag (damping, 0 and 0.05), maxAngularVelocity (radians a second, 7), freezeRotation and freezePosition
// (axes along which neither forces nor contacts move it), continuous
// (false: sweeps its own sphere each step, for a fast ball that must not pass through thin floors), onContactBegin.
class RigidBody : public Component {
 public:
  static void Describe(Fields<RigidBody>& f);

  float Mass() const { return mass; }
  void SetMass(float value);
  bool UsesGravity() const { return useGravity; }
  void SetUseGravity(bool value);
  bool IsKinematic() const { return isKinematic; }
  void SetKinematic(bool value);
  float Drag() const { return drag; }
  void SetDrag(float value);
  float AngularDrag() const { return angularDrag; }
  void SetAngularDrag(float value);
  float MaxAngularVelocity() const { return maxAngularVelocity; }
  void SetMaxAngularVelocity(float value);
  Axes FrozenRotation() const { return freezeRotation; }
  void SetFreezeRotation(Axes value);
  Axes FrozenPosition() const { return freezePosition; }
  void SetFreezePosition(Axes value);
  bool IsContinuous() const { return continuous; }
  void SetContinuous(bool value);
  // Off: it touches nothing and is touched by nothing, though it still moves.
  bool DetectsCollisions() const { return detectCollisions; }
  void SetDetectCollisions(bool value);

  // Of its centre of mass: the centre of its collider when that is its only one and a box or a sphere, else its
  // object's origin. The body turns about that point.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 value);
  // Radians a second about each world axis; never above the cap.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 value);

  // Taken at the next step, whose length a `Force` or an `Acceleration` lasts.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  Event<Contact> onContactBegin;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;

  void OnEnable() override;
  void OnDisable() override;
  void OnParentChanged() override;
  void Changed(bool rejoin);
  template <class V>
  void Change(V& member, V value, bool rejoin = false) {
    if (std::exchange(member, value) != value) Changed(rejoin);
  }

  float mass = 1;
  bool useGravity = true;
  bool isKinematic = false;
  float drag = 0;
  float angularDrag = 0.05f;
  float maxAngularVelocity = 7;
  Axes freezeRotation;
  Axes freezePosition;
  bool continuous = false;
  bool detectCollisions = true;

  // What the world does not hold while the body is out of it, and what waits for the next step.
  Vec3 velocity{0};
  Vec3 angularVelocity{0};
  std::array<Vec3, 4> forces{};  // by `ForceMode`
  std::array<Vec3, 4> torques{};
  void* entry = nullptr;
};

}  // namespace zembrel
