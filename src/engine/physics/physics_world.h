#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/async/ref.h"
#include "engine/async/subscription.h"
#include "engine/core/math.h"
#include "engine/physics/physics_pickers.h"
#include "engine/view/view.h"

namespace zembrel {

class Collider;
class Object;
class RigidBody;

// Bit n stands for layer n, as in a camera's culling mask.
inline constexpr int kAllLayers = -1;
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Where a ray or a sweep met a collider. `object` is the collider's own object, which may be a child of the body's.
struct RaycastHit {
  Ref<Object> object;
  Ref<Collider> collider;
  Ref<RigidBody> body;  // empty for a collider without a body
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
};

// What a scene may change of the whole world, as one value: what it keeps to put back when it leaves (see
// `PhysicsScene`).
struct PhysicsSettings {
  static constexpr int kDefaultSolverPasses = 10;
  Vec3 gravity{0, -9.81f, 0};
  // How many equal steps each fixed step of 0.02 s is solved in; more keep fast or stacked bodies steadier.
  int substeps = 1;
  // How many times the solver goes over the contacts in each step. Fewer cost less; more keep stacks and fast
  // bounces truer. A game that only heaps items may take fewer; one that aims a ball at thin floors keeps ten.
  int solverPasses = kDefaultSolverPasses;
  // Row n holds the layers that layer n meets, one bit each.
  std::array<int, 32> layersMet = AllLayersMeet();

  static constexpr std::array<int, 32> AllLayersMeet() {
    std::array<int, 32> rows{};
    rows.fill(-1);
    return rows;
  }
  bool operator==(const PhysicsSettings&) const = default;
};

// The beginning of a touch between two colliders, told to each side's body after the step's solver has run.
// `collider` is this side's, `other` the touched one: with a compound, the child that was touched.
struct Contact {
  Ref<Object> collider;
  Ref<Object> other;
  Ref<RigidBody> otherBody;
  Vec3 point{0};
  Vec3 normal{0};            // from the other collider towards this one
  Vec3 relativeVelocity{0};  // this body's velocity less the other's, as they met
};

// The 3D physics of a run (`Shared<PhysicsWorld>()`), made when the first body or collider comes to life. It steps
// once in every fixed step of the frame (every 0.02 s of game time, so a time scale of 0 holds it), after the
// components' own fixed steps, and then tells the contacts that began.
//
// Colliders belong to the nearest body on their object or above it; colliders with no body there stand still where
// their objects are. Bodies and colliders collide when the matrix lets their objects' layers meet. Taps find them
// through the chain of pickers.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;

  Vec3 Gravity() const;
  void SetGravity(Vec3 value);
  int Substeps() const;
  // At least 1.
  void SetSubsteps(int value);
  int SolverPasses() const;
  // At least 1.
  void SetSolverPasses(int value);

  // All layers meet all layers to begin with.
  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);

  PhysicsSettings Settings() const;
  void SetSettings(const PhysicsSettings& value);

  // The nearest collider on a layer in the mask whose surface the ray crosses within `maxDistance` of its origin.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kUnlimited, int layerMask = kAllLayers);
  // Every such collider, nearest first.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kUnlimited, int layerMask = kAllLayers);
  // The first collider that a sphere of that radius, moved from the ray's origin along it, would touch. Colliders
  // that the sphere already overlaps where it starts are left out.
  std::optional<RaycastHit> SphereCast(const Ray& ray, float radius, float maxDistance = kUnlimited,
                                       int layerMask = kAllLayers);

  // How many threads besides the calling one share the narrow phase of the pairs already in touch. Each such pair
  // writes only its own contacts, and every other pair keeps the calling thread and its order, so the simulation is the
  // same to the last bit with any number. One fewer than the processors the process may run on, at most three, to
  // begin with; 0 keeps all on the calling thread. Contacts are told, and game code runs, on the calling thread.
  int Workers() const;
  void SetWorkers(int count);

  // One step of `seconds`, as the fixed phase runs it. For tests and benchmarks that hold no frame loop.
  void Step(float seconds);
  // How many bodies are awake.
  int AwakeBodies() const;
  // How many bodies and lone colliders it holds, awake or not.
  int BodyCount() const;

 private:
  friend class Collider;
  friend class RigidBody;
  struct Impl;

  void Register(RigidBody& body);
  void Unregister(RigidBody& body);
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  // The collider's shape or owner, or else only its material, has changed.
  void Refresh(Collider& collider, bool reshape);
  // The body's settings have changed; some of them take it out of Bullet's world and back, which starts its contacts
  // again.
  void Refresh(RigidBody& body, bool rejoin);

  std::unique_ptr<Impl> impl;
  Subscription fixedStep;
  Subscription frameEnd;
  PhysicsPicker picker;
  Subscription picking;
};

}  // namespace zembrel
