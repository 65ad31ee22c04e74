#pragma once

// What the physics world keeps for each collision object. Only the module's own .cpp files include this.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace zembrel::physics {

inline btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat Glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// One of the colliders of an entry.
struct Part {
  Collider* collider;
  Ref<Collider> ref;
  Ref<Object> object;
  std::uint64_t serial;
  Mat4 offset{1};  // the collider's object in the body's frame, when the shape was built
  Mat4 built{1};   // and its pose in the world then
  // How the collider's object, and each object between it and the body's, stood in its parent then: while none of
  // them is placed otherwise, `offset` holds.
  struct Link {
    Vec3 position;
    Vec3 rotation;
    Vec3 scale;
    bool operator==(const Link&) const = default;
  };
  std::vector<Link> chain;
};

// What Bullet knows as one collision object: a body with its colliders, or one collider that stands still.
struct Entry {
  RigidBody* body = nullptr;
  Collider* lone = nullptr;
  Object* object = nullptr;
  Ref<Object> objectRef;
  std::vector<Part> parts;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the children, then the compound if there is one
  btCollisionShape* shape = nullptr;
  bool compound = false;
  float reach = 0;  // how far from its shape Bullet may keep a contact of this entry's
  // Where Bullet's object stands in the entry's object. An entry of one box or sphere placed off its object's origin is
  // that shape alone, with Bullet's object at the shape's centre, rather than a compound of one child: the same rigid
  // body, whose centre of mass is its collider's. Identity otherwise.
  btTransform shift = btTransform::getIdentity();
  bool shifted = false;
  std::unique_ptr<btRigidBody> bt;
  bool inWorld = false;
  bool shapeStale = true;
  bool bodyStale = true;       // to be put into Bullet's world again
  bool settingsStale = false;  // to be told the body's and colliders' settings
  bool gone = false;           // its object is being destroyed
  Placement written;           // the pose as this world last wrote it
  bool wrote = false;
  Mat4 pose{1};
  btVector3 low{0, 0, 0};  // a lone collider's box where Bullet has it, without the broadphase's growth
  btVector3 high{0, 0, 0};
  Vec3 scale{1};
  btTransform builtPose = btTransform::getIdentity();  // the object's pose when its shape was built
  bool builtAhead = false;  // at the end of the frame in which it came, and not yet checked by a step
  int layer = 0;
  Vec3 velocityBefore{0};

  bool IsDynamic() const { return body && !body->IsKinematic(); }
};

inline btRigidBody* BulletOf(void* entry) { return entry ? static_cast<Entry*>(entry)->bt.get() : nullptr; }

}  // namespace zembrel::physics
