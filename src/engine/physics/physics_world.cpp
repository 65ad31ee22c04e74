// The adapter between the scene and Bullet: it keeps a collision object for each collider and a body for each rigid
// body, brings their poses in before a step and out after it, tells of contacts, and answers the scene's casts. The
// step itself meets pairs in `SharedDispatcher` (narrow_phase.h) and sets up contacts in `SharedSolver`
// (solver_setup.h). Bullet's types go no further than this module.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <unordered_map>

#include "engine/async/scheduler.h"
#include "engine/core/shared.h"
#include "engine/physics/bullet_entry.h"
#include "engine/physics/hull_shape.h"
#include "engine/physics/narrow_phase.h"
#include "engine/physics/solver_setup.h"
#include "engine/physics/workers.h"

namespace zembrel {
namespace {

using physics::Bt;
using physics::Glm;
using physics::MeetNearPairs;
using physics::SharedDispatcher;
using physics::SharedSolver;
using physics::TightHullShape;

// Closer than this, two colliders touch.
constexpr float kTouching = 0.005f;
// Bullet wants finite rays.
constexpr float kLongestRay = 1e5f;
// Hulls are rounded by this much outside their points, which keeps Bullet's contacts between them steady.
constexpr float kHullMargin = 0.04f;
// In seconds; as long as common engines wait.
constexpr float kCalmBeforeSleep = 0.5f;
constexpr float kRollingFriction = 0.1f;

btTransform PoseOf(const Object& object) {
  return btTransform(Bt(object.WorldRotationQuat()), Bt(object.WorldPosition()));
}

Mat4 FrameOf(const btTransform& pose) {
  return glm::translate(Mat4(1), Glm(pose.getOrigin())) * glm::mat4_cast(Glm(pose.getRotation()));
}

// Two colliders that stand still can meet nothing through each other, so the broadphase keeps no pair of them: a
// turning tower moves hundreds of such colliders past each other in every step.
struct LayersAndMotionFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
      return false;
    const auto* first = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* second = static_cast<const btCollisionObject*>(b->m_clientObject);
    return !(first && second && first->isStaticObject() && second->isStaticObject());
  }
};

// A hull that holds every corner of the box around its points, each within a small share of the box's longest side,
// is that box, whatever other points lie within it: Bullet meets boxes by their faces in one test, where it searches
// between hulls point by point. The box's centre and half sizes, when the hull is one.
struct BoxOfPoints {
  Vec3 center;
  Vec3 half;
};
std::optional<BoxOfPoints> AsBox(const std::vector<Vec3>& points) {
  constexpr float kShare = 0.005f;
  if (points.empty()) return std::nullopt;
  Vec3 low = points.front();
  Vec3 high = low;
  for (const Vec3& point : points) {
    low = glm::min(low, point);
    high = glm::max(high, point);
  }
  const Vec3 size = high - low;
  const float tolerance = std::max({size.x, size.y, size.z}) * kShare;
  if (!(tolerance > 0)) return std::nullopt;
  // Bit n stands for the corner on the high side along each axis whose bit n has: the corners on the low side of x,
  // y and z are these.
  constexpr unsigned kLowSide[3] = {0x55u, 0x33u, 0x0fu};
  unsigned corners = 0;
  for (const Vec3& point : points) {
    unsigned near = 0xffu;
    for (int axis = 0; axis < 3; ++axis) {
      unsigned sides = 0;
      if (point[axis] - low[axis] <= tolerance) sides |= kLowSide[axis];
      if (high[axis] - point[axis] <= tolerance) sides |= ~kLowSide[axis] & 0xffu;
      near &= sides;
    }
    corners |= near;
  }
  if (corners != 0xffu) return std::nullopt;
  return BoxOfPoints{(low + high) * 0.5f, size * 0.5f};
}

// Whether a matrix turns and scales without shearing, so that a box stays a box through it.
bool Unsheared(const Mat4& matrix) {
  constexpr float kRounding = 1e-5f;
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      const Vec3 first(matrix[a]);
      const Vec3 second(matrix[b]);
      if (std::abs(glm::dot(first, second)) > kRounding * glm::length(first) * glm::length(second)) return false;
    }
  }
  return true;
}

Vec3 ClampLength(Vec3 value, float longest) {
  const float length = glm::length(value);
  return length > longest ? value * (longest / length) : value;
}

}  // namespace

struct PhysicsWorld::Impl {
  using Entry = physics::Entry;
  using Part = physics::Part;

  struct Touch {
    std::uint64_t a;
    std::uint64_t b;
    auto operator<=>(const Touch&) const = default;
  };

  // Held by refs alone, since telling one contact may destroy what the next one names.
  struct Began {
    Ref<Object> sides[2];
    Ref<RigidBody> bodies[2];
    Vec3 velocities[2];
    Vec3 point;
    Vec3 normalOnB;
  };

  Impl() : dispatcher(&configuration), solver(dispatcher), world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = PhysicsSettings::kDefaultSolverPasses;
    // Pairs are met in the order their objects came, whatever came and went before.
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    // A body that has been calm this long sleeps, with the others it touches, until something wakes it.
    gDeactivationTime = kCalmBeforeSleep;
    // Only what moves has its box brought up to date; standing colliders that game code moves are told one by one.
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    dispatcher.setNearCallback(&MeetNearPairs);
    layerMasks.fill(kAllLayers);
    SetWorkers(physics::Workers::ForThisMachine());
  }

  void SetWorkers(int count) {
    count = std::clamp(count, 0, physics::Workers::kMost);
    if (dispatcher.workers && dispatcher.workers->Count() == count) return;
    dispatcher.workers.reset();
    if (count > 0) dispatcher.workers = std::make_unique<physics::Workers>(count);
  }

  ~Impl() {
    for (const auto& entry : entries) Leave(*entry);
  }

  // Membership.

  void AddBody(RigidBody& body) {
    auto& entry = *entries.emplace_back(std::make_unique<Entry>());
    entry.body = &body;
    entry.object = &body.GetObject();
    entry.objectRef = entry.object;
    body.entry = &entry;
    ++bodyObjects[entry.object];
    attachmentsStale = true;
    bodiesCame = true;
  }

  void RemoveBody(RigidBody& body) {
    auto* entry = static_cast<Entry*>(std::exchange(body.entry, nullptr));
    if (!entry) return;
    if (const auto found = bodyObjects.find(entry->object); found != bodyObjects.end() && --found->second == 0)
      bodyObjects.erase(found);
    for (const Part& part : entry->parts) part.collider->entry = nullptr;
    Drop(*entry);
    attachmentsStale = true;
  }

  void AddCollider(Collider& collider) {
    colliders.push_back(&collider);
    serials[&collider] = ++lastSerial;
    attachmentsStale = true;
  }

  void RemoveCollider(Collider& collider) {
    std::erase(colliders, &collider);
    serials.erase(&collider);
    Detach(collider);
  }

  void Detach(Collider& collider) {
    auto* entry = static_cast<Entry*>(std::exchange(collider.entry, nullptr));
    if (!entry) return;
    if (entry->lone == &collider) {
      Drop(*entry);
      return;
    }
    std::erase_if(entry->parts, [&](const Part& part) { return part.collider == &collider; });
    entry->shapeStale = true;
  }

  void Drop(Entry& entry) {
    Leave(entry);
    std::erase_if(entries, [&](const auto& owned) { return owned.get() == &entry; });
  }

  void Leave(Entry& entry) {
    if (entry.inWorld) world.removeRigidBody(entry.bt.get());
    entry.inWorld = false;
  }

  RigidBody* OwnerOf(const Collider& collider) const {
    for (const Object* object = &collider.GetObject(); object; object = object->ParentPtr()) {
      if (!bodyObjects.contains(object)) continue;
      for (const auto& component : object->ComponentSpan()) {
        auto* body = dynamic_cast<RigidBody*>(component.get());
        if (body && body->entry) return body;
      }
    }
    return nullptr;
  }

  void Attach() {
    if (!std::exchange(attachmentsStale, false)) return;
    FindOwners();
    AttachToOwners();
  }

  // The body of each collider, in `owners`.
  void FindOwners() {
    owners.clear();
    for (const Collider* collider : colliders) owners.push_back(OwnerOf(*collider));
  }

  // Whether a collider's entry is the one it belongs to.
  static bool Attached(const Collider& collider, const RigidBody* owner) {
    const auto* current = static_cast<const Entry*>(collider.entry);
    return current && (owner ? current->body == owner : current->lone == &collider);
  }

  void AttachToOwners() {
    for (std::size_t i = 0; i < colliders.size(); ++i) {
      Collider* collider = colliders[i];
      RigidBody* owner = owners[i];
      if (Attached(*collider, owner)) continue;
      Detach(*collider);
      Entry* target = owner ? static_cast<Entry*>(owner->entry) : nullptr;
      if (!target) {
        target = entries.emplace_back(std::make_unique<Entry>()).get();
        target->lone = collider;
        target->object = &collider->GetObject();
        target->objectRef = target->object;
      }
      target->parts.push_back({collider, collider, &collider->GetObject(), serials[collider]});
      target->shapeStale = true;
      collider->entry = target;
    }
  }

  // At the end of a frame in which bodies came: their shapes, built there rather than in the next frame's first step,
  // which with a level's worth of new items is that frame's slowest part. Only where that changes nothing: every new
  // collider joins a body, so that no entry of a lone collider comes before the bodies that are yet to come in the
  // next fixed steps, and Bullet's world is not touched. The step builds a shape again if its body or colliders have
  // stood otherwise since.
  void BuildAhead() {
    if (!std::exchange(bodiesCame, false) || !attachmentsStale) return;
    FindOwners();
    for (std::size_t i = 0; i < colliders.size(); ++i) {
      if (!owners[i] && !Attached(*colliders[i], nullptr)) return;
    }
    attachmentsStale = false;
    AttachToOwners();
    for (const auto& owned : entries) {
      Entry& entry = *owned;
      if (entry.bt || !entry.shapeStale || entry.gone || !entry.body || entry.parts.empty() || !entry.objectRef ||
          entry.object->IsDoomed())
        continue;
      MakeShapes(entry);
      entry.builtAhead = true;
    }
  }

  // Whether a shape built ahead meets the same poses as it would have been built from.
  static bool BuiltFromThese(const Entry& entry) {
    if (!(PoseOf(*entry.object) == entry.builtPose)) return false;
    return std::ranges::all_of(entry.parts, [](const Part& part) { return part.object->WorldMatrix() == part.built; });
  }

  // Before each step and query: brings Bullet up to date with the scene.

  void Sync() {
    Attach();
    for (const auto& owned : entries) {
      Entry& entry = *owned;
      if (entry.gone) continue;
      if (!entry.objectRef || entry.object->IsDoomed()) {
        entry.gone = true;
        Leave(entry);
        continue;
      }
      if (entry.parts.empty()) {
        Leave(entry);
        continue;
      }
      if (std::exchange(entry.builtAhead, false) && !BuiltFromThese(entry)) entry.shapeStale = true;
      if (entry.object->WorldScale() != entry.scale) entry.shapeStale = true;
      if (entry.object->Layer() != entry.layer) entry.bodyStale = true;
      if (entry.shapeStale) {
        BuildShape(entry);
      } else if (entry.inWorld && entry.body && PartsMoved(entry)) {
        Reshape(entry);
      }
      if (entry.bodyStale || !entry.inWorld) {
        Enter(entry);
      } else if (entry.settingsStale) {
        Apply(entry);
      }
      FollowScene(entry);
    }
  }

  void BuildShape(Entry& entry) {
    Leave(entry);
    MakeShapes(entry);
    entry.bodyStale = true;
  }

  // Bullet's pose of the entry, from its object's.
  static btTransform BulletPose(const Entry& entry) {
    return entry.shifted ? PoseOf(*entry.object) * entry.shift : PoseOf(*entry.object);
  }

  // A body's frame is its object's pose without the scale, which the shapes take in.
  static Mat4 ToBody(const Entry& entry) { return glm::inverse(FrameOf(PoseOf(*entry.object))); }

  // Far below what a player could see, and far above the rounding of a pose.
  static bool Near(const Mat4& a, const Mat4& b) {
    constexpr float kClose = 1e-4f;
    for (int column = 0; column < 4; ++column) {
      if (glm::any(glm::greaterThan(glm::abs(a[column] - b[column]), Vec4(kClose)))) return false;
    }
    return true;
  }

  // Whether game code has moved a collider of the body within it since its shape was built.
  static bool PartsMoved(const Entry& entry) {
    std::optional<Mat4> toBody;
    for (const Part& part : entry.parts) {
      if (part.object.Get() == entry.object || StillPlaced(part, *entry.object)) continue;
      if (!toBody) toBody = ToBody(entry);
      if (!Near(*toBody * part.object->WorldMatrix(), part.offset)) return true;
    }
    return false;
  }

  static Part::Link LinkOf(const Object& object) {
    return {object.LocalPosition(), object.GetPlacement().rotation, object.GetPlacement().scale};
  }

  // Whether the objects from the part's up to the body's stand in their parents as when the shape was built, which
  // spares working out its place in the body again in every step.
  static bool StillPlaced(const Part& part, const Object& body) {
    std::size_t link = 0;
    for (const Object* object = part.object.Get(); object && object != &body; object = object->ParentPtr()) {
      if (link == part.chain.size() || !(part.chain[link++] == LinkOf(*object))) return false;
    }
    return link == part.chain.size();
  }

  // Builds the shape again where the body is, so that its contacts go on rather than begin again.
  void Reshape(Entry& entry) {
    const auto old = std::move(entry.shapes);
    MakeShapes(entry);
    btRigidBody& bt = *entry.bt;
    bt.setCollisionShape(entry.shape);
    // The pairs' cached algorithms know the old shapes.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(bt.getBroadphaseHandle(), &dispatcher);
    Apply(entry);
    world.updateSingleAabb(&bt);
    bt.activate(true);
  }

  void MakeShapes(Entry& entry) {
    entry.shapes.clear();
    entry.scale = entry.object->WorldScale();
    entry.builtPose = PoseOf(*entry.object);
    const Mat4 toBody = ToBody(entry);
    std::vector<btTransform> placements;
    for (Part& part : entry.parts) {
      btTransform placement = btTransform::getIdentity();
      part.built = part.object->WorldMatrix();
      part.offset = toBody * part.built;
      // A standing hull that is only scaled in its frame takes that scale exactly, not a rounding of the pose it stands
      // at, so that it comes out the same wherever it stands and its corners are found again when it comes back turned.
      if (!entry.body && dynamic_cast<const ConvexHullCollider*>(part.collider)) {
        const Mat4 scaled = glm::scale(Mat4(1), entry.scale);
        if (Near(part.offset, scaled)) part.offset = scaled;
      }
      part.chain.clear();
      for (const Object* object = part.object.Get(); object && object != entry.object; object = object->ParentPtr()) {
        part.chain.push_back(LinkOf(*object));
      }
      entry.shapes.push_back(MakeShape(*part.collider, part.offset, placement));
      placements.push_back(placement);
    }
    const btTransform shiftBefore = entry.shift;
    entry.compound = entry.parts.size() > 1;
    entry.shifted = !entry.compound && !AtOrigin(placements.front());
    entry.shift = entry.shifted ? placements.front() : btTransform::getIdentity();
    if (entry.bt && !(entry.shift == shiftBefore)) Reframe(entry, shiftBefore);
    if (entry.compound) {
      auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(entry.parts.size()));
      for (std::size_t i = 0; i < entry.parts.size(); ++i)
        compound->addChildShape(placements[i], entry.shapes[i].get());
      entry.shapes.push_back(std::move(compound));
    }
    entry.shape = entry.shapes.back().get();
    // Bullet keeps a pair's contacts out to the smaller of its two shapes' distances, or to its global one.
    entry.reach =
        std::max(gContactBreakingThreshold, entry.shape->getContactBreakingThreshold(gContactBreakingThreshold));
    entry.shapeStale = false;
  }

  // Whether a collider's place in its entry is the entry's origin, but for the rounding of the object's pose.
  static bool AtOrigin(const btTransform& placement) {
    constexpr float kRounding = 1e-6f;
    const btMatrix3x3& basis = placement.getBasis();
    for (int row = 0; row < 3; ++row) {
      btVector3 off = basis[row];
      off[row] -= 1;
      if (off.length2() > kRounding * kRounding) return false;
    }
    return placement.getOrigin().length2() < kRounding * kRounding;
  }

  // Puts Bullet's object where its shape's centre now stands in the entry's object, which keeps where it was.
  void Reframe(Entry& entry, const btTransform& shiftBefore) {
    btRigidBody& bt = *entry.bt;
    const btTransform pose = bt.getWorldTransform() * shiftBefore.inverse() * entry.shift;
    // The new centre of mass moves as that point of the body did.
    if (entry.IsDynamic())
      bt.setLinearVelocity(bt.getLinearVelocity() +
                           bt.getAngularVelocity().cross(pose.getOrigin() - bt.getWorldTransform().getOrigin()));
    bt.setWorldTransform(pose);
    bt.setInterpolationWorldTransform(pose);
  }

  // The shape in the entry's frame, which `toEntry` takes the collider's object space to.
  std::unique_ptr<btCollisionShape> MakeShape(const Collider& collider, const Mat4& toEntry, btTransform& placement) {
    const auto* hull = dynamic_cast<const ConvexHullCollider*>(&collider);
    const std::optional<BoxOfPoints> box = hull && Unsheared(toEntry) ? AsBox(hull->Points()) : std::nullopt;
    if (hull && !box) {
      auto shape = std::make_unique<TightHullShape>();
      for (const Vec3& point : hull->Points()) {
        shape->addPoint(Bt(Vec3(toEntry * Vec4(point + hull->Center(), 1))), false);
      }
      if (hull->Points().empty()) shape->addPoint(btVector3(0, 0, 0), false);
      shape->recalcLocalAabb();
      shape->KeepCorners(hullCorners);
      shape->setMargin(kHullMargin);
      return shape;
    }
    Vec3 scale(glm::length(Vec3(toEntry[0])), glm::length(Vec3(toEntry[1])), glm::length(Vec3(toEntry[2])));
    Mat4 rotation(1);
    for (int axis = 0; axis < 3; ++axis) {
      if (scale[axis] > 0) rotation[axis] = toEntry[axis] / scale[axis];
    }
    if (glm::determinant(Mat4(rotation)) < 0) rotation[0] = -rotation[0];
    const Vec3 center = collider.Center() + (box ? box->center : Vec3(0));
    placement = btTransform(Bt(glm::normalize(glm::quat_cast(rotation))), Bt(Vec3(toEntry * Vec4(center, 1))));
    if (box) {
      // As round at its edges as the hull it stands for: its points grown by the hull's margin.
      auto shape = std::make_unique<btBoxShape>(Bt(box->half * scale + kHullMargin));
      shape->setMargin(kHullMargin);
      return shape;
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
      return std::make_unique<btSphereShape>(std::max(sphere->Radius() * std::max({scale.x, scale.y, scale.z}), 1e-4f));
    }
    const auto* boxCollider = dynamic_cast<const BoxCollider*>(&collider);
    const Vec3 half = glm::max(glm::abs(boxCollider ? boxCollider->Size() : Vec3(0)) * scale * 0.5f, Vec3(1e-4f));
    auto shape = std::make_unique<btBoxShape>(Bt(half));
    shape->setMargin(std::min(shape->getMargin(), std::min({half.x, half.y, half.z}) * 0.5f));
    return shape;
  }

  // Puts the entry into Bullet's world, with its body's settings.
  void Enter(Entry& entry) {
    Leave(entry);
    const RigidBody* body = entry.body;
    if (!entry.bt) {
      entry.bt = std::make_unique<btRigidBody>(0, nullptr, entry.shape);
      entry.bt->setUserPointer(&entry);
      entry.bt->setWorldTransform(BulletPose(entry));
      entry.bt->setInterpolationWorldTransform(entry.bt->getWorldTransform());
      entry.pose = entry.object->WorldMatrix();
      if (body) {
        entry.bt->setLinearVelocity(Bt(body->velocity));
        entry.bt->setAngularVelocity(Bt(body->angularVelocity));
      }
    }
    btRigidBody& bt = *entry.bt;
    bt.setCollisionShape(entry.shape);
    int flags =
        bt.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (!body) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (body && body->isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    bt.setCollisionFlags(flags);
    bt.setFlags(BT_DISABLE_WORLD_GRAVITY);
    Apply(entry);
    if (body) {
      bt.forceActivationState(body->isKinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
      bt.setDeactivationTime(0);
    }
    if (!body) bt.getCollisionShape()->getAabb(bt.getWorldTransform(), entry.low, entry.high);
    entry.layer = entry.object->Layer();
    const int group = 1 << (entry.layer & 31);
    const bool touches = !body || body->detectCollisions;
    world.addRigidBody(&bt, group, touches ? layerMasks[entry.layer & 31] : 0);
    entry.inWorld = true;
    entry.bodyStale = false;
  }

  // The settings that Bullet takes while the body stays in its world, so that its contacts go on.
  void Apply(Entry& entry) {
    btRigidBody& bt = *entry.bt;
    const RigidBody* body = entry.body;
    const bool dynamic = entry.IsDynamic();
    const float mass = dynamic ? std::max(body->mass, 1e-6f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) entry.shape->calculateLocalInertia(mass, inertia);
    bt.setMassProps(mass, inertia);
    bt.setGravity(body && body->useGravity ? world.getGravity() : btVector3(0, 0, 0));
    bt.setDamping(0, 0);
    // So that a round item comes to rest on a flat floor, as a toy would.
    bt.setRollingFriction(kRollingFriction);
    bt.setSpinningFriction(kRollingFriction);
    // Bullet multiplies the two sides' values: their roots make that the geometric mean, so equal values stay.
    const Collider& first = *entry.parts.front().collider;
    bt.setFriction(std::sqrt(first.Friction()));
    bt.setRestitution(std::sqrt(first.Bounciness()));
    if (body) {
      const Axes frozen = body->freezeRotation;
      bt.setAngularFactor(btVector3(frozen.x ? 0 : 1, frozen.y ? 0 : 1, frozen.z ? 0 : 1));
      const Axes held = body->freezePosition;
      bt.setLinearFactor(btVector3(held.x ? 0 : 1, held.y ? 0 : 1, held.z ? 0 : 1));
      btVector3 center;
      btScalar radius = 0;
      entry.shape->getBoundingSphere(center, radius);
      bt.setCcdMotionThreshold(body->continuous ? radius * 0.25f : 0);
      bt.setCcdSweptSphereRadius(body->continuous ? radius * 0.9f : 0);
      bt.updateInertiaTensor();
    }
    entry.settingsStale = false;
  }

  // Moves Bullet's object where game code has put the scene's.
  void FollowScene(Entry& entry) {
    btRigidBody& bt = *entry.bt;
    if (!entry.body) {
      if (entry.object->WorldMatrix() == entry.pose) return;
      entry.pose = entry.object->WorldMatrix();
      btVector3 low = entry.low;
      btVector3 high = entry.high;
      bt.setWorldTransform(BulletPose(entry));
      bt.setInterpolationWorldTransform(bt.getWorldTransform());
      // As `updateSingleAabb` does for a standing object, with the box that the wake below needs too.
      bt.getCollisionShape()->getAabb(bt.getWorldTransform(), entry.low, entry.high);
      const btVector3 grown(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
      broadphase.setAabb(bt.getBroadphaseHandle(), entry.low - grown, entry.high + grown, &dispatcher);
      // A body asleep on it, or where it has come to, would otherwise hang in the air or stay inside it.
      low.setMin(entry.low);
      high.setMax(entry.high);
      WakeWithin(low, high);
      return;
    }
    if (entry.body->isKinematic) {
      bt.setWorldTransform(BulletPose(entry));
      world.updateSingleAabb(&bt);
      return;
    }
    if (entry.wrote && entry.object->GetPlacement() == entry.written) return;
    bt.setWorldTransform(BulletPose(entry));
    bt.setInterpolationWorldTransform(bt.getWorldTransform());
    world.updateSingleAabb(&bt);
    bt.activate(true);
    entry.written = entry.object->GetPlacement();
    entry.wrote = true;
  }

  // Wakes the sleeping bodies whose boxes meet this one, grown by the distance at which colliders touch.
  void WakeWithin(btVector3 low, btVector3 high) {
    struct Waker : btBroadphaseAabbCallback {
      bool process(const btBroadphaseProxy* proxy) override {
        // Without force, standing and kinematic objects keep their state.
        if (auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject)) object->activate();
        return true;
      }
    } waker;
    const btVector3 margin(kTouching, kTouching, kTouching);
    broadphase.aabbTest(low - margin, high + margin, waker);
  }

  // The body's forces, damping and cap, as velocities before Bullet's step.
  void Prepare(Entry& entry, float seconds) {
    RigidBody& body = *entry.body;
    btRigidBody& bt = *entry.bt;
    const float inverseMass = 1 / std::max(body.mass, 1e-6f);
    const auto& f = body.forces;
    const auto& t = body.torques;
    const Vec3 linear = f[0] * inverseMass * seconds + f[2] * seconds + f[1] * inverseMass + f[3];
    const btMatrix3x3& inverseInertia = bt.getInvInertiaTensorWorld();
    Vec3 angular = Glm(inverseInertia * Bt(t[0] * seconds + t[1])) + t[2] * seconds + t[3];
    angular *= Glm(bt.getAngularFactor());
    body.forces = {};
    body.torques = {};

    const Vec3 before = Glm(bt.getLinearVelocity());
    Vec3 velocity = (before + linear * Glm(bt.getLinearFactor())) / (1 + seconds * body.drag);
    Vec3 spin = (Glm(bt.getAngularVelocity()) + angular) / (1 + seconds * body.angularDrag);
    spin = ClampLength(spin, body.maxAngularVelocity);
    if (linear != Vec3(0) || angular != Vec3(0)) bt.activate(true);
    if (bt.isActive()) {
      bt.setLinearVelocity(Bt(velocity));
      bt.setAngularVelocity(Bt(spin));
    }
    entry.velocityBefore = velocity;
  }

  // The body's pose back into the scene.
  void Publish(Entry& entry) {
    btRigidBody& bt = *entry.bt;
    const Vec3 spin = Glm(bt.getAngularVelocity());
    const Vec3 capped = ClampLength(spin, entry.body->maxAngularVelocity);
    if (capped != spin) bt.setAngularVelocity(Bt(capped));
    if (!bt.isActive()) return;
    const btTransform pose = entry.shifted ? bt.getWorldTransform() * entry.shift.inverse() : bt.getWorldTransform();
    Object& object = *entry.object;
    if (object.ParentPtr()) {
      object.SetWorldPosition(Glm(pose.getOrigin()));
      object.SetWorldRotation(Glm(pose.getRotation()));
    } else {
      object.SetLocalPosition(Glm(pose.getOrigin()));
      object.SetLocalRotation(Glm(pose.getRotation()));
    }
    entry.written = entry.object->GetPlacement();
    entry.wrote = true;
  }

  void Step(float seconds) {
    Sync();
    for (const auto& entry : entries) {
      if (entry->inWorld && entry->IsDynamic()) Prepare(*entry, seconds);
    }
    // One of Bullet's own steps each, so that a fixed step is always solved in the same number of them.
    const float substep = seconds / static_cast<float>(substeps);
    for (int i = 0; i < substeps; ++i) world.stepSimulation(substep, 0, substep);
    for (const auto& entry : entries) {
      if (entry->inWorld && entry->IsDynamic()) Publish(*entry);
    }
    TellContacts();
  }

  // Contacts.

  static int PartOf(const Entry& entry, int index) {
    return entry.compound && index >= 0 && index < static_cast<int>(entry.parts.size()) ? index : 0;
  }

  void TellContacts() {
    seen.clear();
    std::vector<Began> began;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
      auto* a = static_cast<Entry*>(manifold.getBody0()->getUserPointer());
      auto* b = static_cast<Entry*>(manifold.getBody1()->getUserPointer());
      if (!a || !b || a->parts.empty() || b->parts.empty()) continue;
      // Without a compound on either side, every point of the manifold names the same pair, and its first touching
      // point speaks for it.
      const bool onePair = !a->compound && !b->compound;
      for (int p = 0; p < manifold.getNumContacts(); ++p) {
        const btManifoldPoint& point = manifold.getContactPoint(p);
        if (point.getDistance() > kTouching) continue;
        const int partA = PartOf(*a, point.m_index0);
        const int partB = PartOf(*b, point.m_index1);
        Touch touch{a->parts[partA].serial, b->parts[partB].serial};
        if (touch.a > touch.b) std::swap(touch.a, touch.b);
        if (!seen.empty() && seen.back().touch == touch) {
          if (onePair) break;
          continue;
        }
        const int order = static_cast<int>(seen.size());
        if (std::ranges::binary_search(touched, touch)) {
          seen.push_back({touch, order, -1});
          if (onePair) break;
          continue;
        }
        seen.push_back({touch, order, static_cast<int>(began.size())});
        const Vec3 middle = (Glm(point.getPositionWorldOnA()) + Glm(point.getPositionWorldOnB())) * 0.5f;
        began.push_back({{a->parts[partA].object, b->parts[partB].object},
                         {a->body, b->body},
                         {a->body ? a->velocityBefore : Vec3(0), b->body ? b->velocityBefore : Vec3(0)},
                         middle,
                         Glm(point.m_normalWorldOnB)});
        if (onePair) break;
      }
    }
    // The first point of a pair, in the order of the manifolds, speaks for it.
    std::ranges::sort(seen, {}, [](const Seen& one) { return std::pair(one.touch, one.order); });
    touched.clear();
    std::vector<int> told;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (i > 0 && seen[i].touch == seen[i - 1].touch) continue;
      touched.push_back(seen[i].touch);
      if (seen[i].began >= 0) told.push_back(seen[i].began);
    }

    // Each handler may destroy anything, so each side is checked again before it is told.
    for (const int index : told) {
      const Began& contact = began[index];
      for (int side = 0; side < 2; ++side) {
        const int other = 1 - side;
        const Ref<RigidBody>& body = contact.bodies[side];
        if (!body || !body->entry || !Alive(contact.sides[side]) || !Alive(contact.sides[other])) continue;
        const Ref<RigidBody>& otherBody = contact.bodies[other];
        body->onContactBegin.Emit({
            .collider = contact.sides[side],
            .other = contact.sides[other],
            .otherBody = otherBody && otherBody->entry ? otherBody : Ref<RigidBody>(),
            .point = contact.point,
            .normal = side == 0 ? contact.normalOnB : -contact.normalOnB,
            .relativeVelocity = contact.velocities[side] - contact.velocities[other],
        });
      }
    }
  }

  static bool Alive(const Ref<Object>& object) { return object && !object->IsDoomed(); }

  // Queries.

  struct Found {
    const btCollisionObject* object = nullptr;
    int part = 0;
    btVector3 point;
    btVector3 normal;
    float fraction = 1;
  };

  template <class Base>
  struct LayerFilter : Base {
    using Base::Base;
    int layerMask = kAllLayers;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return (proxy->m_collisionFilterGroup & layerMask) != 0;
    }
  };

  struct AllRayHits : LayerFilter<btCollisionWorld::RayResultCallback> {
    std::vector<Found> found;
    btVector3 from;
    btVector3 to;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
      const btVector3 normal = normalInWorldSpace
                                   ? result.m_hitNormalLocal
                                   : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
      found.push_back({result.m_collisionObject, part, from.lerp(to, result.m_hitFraction), normal,
                       static_cast<float>(result.m_hitFraction)});
      return closest ? (m_closestHitFraction = result.m_hitFraction) : m_closestHitFraction;
    }
    bool closest = false;
  };

  struct SweepHit : LayerFilter<btCollisionWorld::ConvexResultCallback> {
    Found found;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
      if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
      const btVector3 normal =
          normalInWorldSpace ? result.m_hitNormalLocal
                             : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
      found = {result.m_hitCollisionObject, part, result.m_hitPointLocal, normal,
               static_cast<float>(result.m_hitFraction)};
      return m_closestHitFraction = result.m_hitFraction;
    }
  };

  std::optional<RaycastHit> HitOf(const Found& found, float length) const {
    const auto* entry = static_cast<const Entry*>(found.object->getUserPointer());
    if (!entry || entry->parts.empty() || entry->gone) return std::nullopt;
    const Part& part = entry->parts[PartOf(*entry, found.part)];
    return RaycastHit{
        .object = part.object,
        .collider = part.ref,
        .body = entry->body,
        .point = Glm(found.point),
        .normal = glm::normalize(Glm(found.normal)),
        .distance = found.fraction * length,
    };
  }

  std::vector<RaycastHit> Cast(const Ray& ray, float maxDistance, int layerMask, bool closest) {
    Sync();
    const Vec3 direction = glm::normalize(ray.direction);
    const float length = std::min(maxDistance, kLongestRay);
    AllRayHits hits;
    hits.layerMask = layerMask;
    hits.closest = closest;
    hits.from = Bt(ray.origin);
    hits.to = Bt(ray.origin + direction * length);
    world.rayTest(hits.from, hits.to, hits);
    std::ranges::sort(hits.found, {}, &Found::fraction);
    std::vector<RaycastHit> result;
    for (const Found& found : hits.found) {
      if (auto hit = HitOf(found, length)) result.push_back(std::move(*hit));
      if (closest && !result.empty()) break;
    }
    return result;
  }

  std::optional<RaycastHit> Sweep(const Ray& ray, float radius, float maxDistance, int layerMask) {
    Sync();
    const Vec3 direction = glm::normalize(ray.direction);
    const float length = std::min(maxDistance, kLongestRay);
    const btSphereShape sphere(radius);
    SweepHit hit;
    hit.layerMask = layerMask;
    const btQuaternion still = btQuaternion::getIdentity();
    world.convexSweepTest(&sphere, btTransform(still, Bt(ray.origin)),
                          btTransform(still, Bt(ray.origin + direction * length)), hit);
    return hit.found.object ? HitOf(hit.found, length) : std::nullopt;
  }

  LayersAndMotionFilter pairFilter;
  btDefaultCollisionConfiguration configuration;
  SharedDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  SharedSolver solver;
  btDiscreteDynamicsWorld world;

  std::array<int, 32> layerMasks;
  int substeps = 1;
  std::vector<std::unique_ptr<Entry>> entries;  // in the order they came, so that a run repeats itself
  std::vector<Collider*> colliders;
  std::unordered_map<const Collider*, std::uint64_t> serials;
  std::unordered_map<const Object*, int> bodyObjects;                   // how many running bodies each object holds
  std::unordered_map<std::string, std::vector<btVector3>> hullCorners;  // by the points given, as bytes
  std::uint64_t lastSerial = 0;
  bool attachmentsStale = false;
  bool bodiesCame = false;         // since the last end of a frame
  std::vector<RigidBody*> owners;  // of each collider, while they are attached
  std::vector<Touch> touched;      // after the last step, sorted
  // Each pair found touching in this step, in the order of the manifolds, with its beginning if it is new; kept from
  // step to step for its room.
  struct Seen {
    Touch touch;
    int order;
    int began;  // -1 if the pair touched in the last step too
  };
  std::vector<Seen> seen;
};

PhysicsWorld::PhysicsWorld()
    : impl(std::make_unique<Impl>()),
      fixedStep(Scheduler::Current().On(Phase::FixedStep, [this] { Step(Scheduler::kFixedStep); })),
      frameEnd(Scheduler::Current().On(Phase::Cleanup, [this] { impl->BuildAhead(); })),
      picking(Shared<Pickers>().Register(PickStage::PhysicsRays, picker)) {}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::Gravity() const { return Glm(impl->world.getGravity()); }

void PhysicsWorld::SetGravity(Vec3 value) {
  impl->world.setGravity(Bt(value));
  for (const auto& entry : impl->entries) entry->settingsStale = true;
}

int PhysicsWorld::Substeps() const { return impl->substeps; }

void PhysicsWorld::SetSubsteps(int value) { impl->substeps = std::max(value, 1); }

int PhysicsWorld::SolverPasses() const { return impl->world.getSolverInfo().m_numIterations; }

void PhysicsWorld::SetSolverPasses(int value) { impl->world.getSolverInfo().m_numIterations = std::max(value, 1); }

PhysicsSettings PhysicsWorld::Settings() const { return {Gravity(), impl->substeps, SolverPasses(), impl->layerMasks}; }

void PhysicsWorld::SetSettings(const PhysicsSettings& value) {
  if (value.gravity != Gravity()) SetGravity(value.gravity);
  SetSubsteps(value.substeps);
  SetSolverPasses(value.solverPasses);
  if (value.layersMet == impl->layerMasks) return;
  impl->layerMasks = value.layersMet;
  for (const auto& entry : impl->entries) entry->bodyStale = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return (impl->layerMasks[a & 31] >> (b & 31) & 1) != 0; }

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  auto& masks = impl->layerMasks;
  const auto set = [&](int row, int column) {
    masks[row & 31] = collide ? masks[row & 31] | 1 << (column & 31) : masks[row & 31] & ~(1 << (column & 31));
  };
  set(a, b);
  set(b, a);
  for (const auto& entry : impl->entries) entry->bodyStale = true;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  auto hits = impl->Cast(ray, maxDistance, layerMask, true);
  if (hits.empty()) return std::nullopt;
  return std::move(hits.front());
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  return impl->Cast(ray, maxDistance, layerMask, false);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask) {
  return impl->Sweep(ray, radius, maxDistance, layerMask);
}

void PhysicsWorld::Step(float seconds) { impl->Step(seconds); }

int PhysicsWorld::Workers() const { return impl->dispatcher.workers ? impl->dispatcher.workers->Count() : 0; }

void PhysicsWorld::SetWorkers(int count) { impl->SetWorkers(count); }

int PhysicsWorld::AwakeBodies() const {
  return static_cast<int>(std::ranges::count_if(
      impl->entries, [](const auto& entry) { return entry->inWorld && entry->IsDynamic() && entry->bt->isActive(); }));
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(impl->entries.size()); }

void PhysicsWorld::Register(RigidBody& body) { impl->AddBody(body); }
void PhysicsWorld::Unregister(RigidBody& body) { impl->RemoveBody(body); }
void PhysicsWorld::Register(Collider& collider) { impl->AddCollider(collider); }
void PhysicsWorld::Unregister(Collider& collider) { impl->RemoveCollider(collider); }

void PhysicsWorld::Refresh(Collider& collider, bool reshape) {
  if (auto* entry = static_cast<physics::Entry*>(collider.entry))
    (reshape ? entry->shapeStale : entry->settingsStale) = true;
  impl->attachmentsStale = true;
}

void PhysicsWorld::Refresh(RigidBody& body, bool rejoin) {
  if (auto* entry = static_cast<physics::Entry*>(body.entry)) (rejoin ? entry->bodyStale : entry->settingsStale) = true;
}

}  // namespace zembrel
