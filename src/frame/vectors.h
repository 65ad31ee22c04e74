#pragma once

#include <memory>
#include <vector>

#include "engine/async/ref.h"
#include "engine/core/math.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_world.h"

namespace zembrel {
class Object;
}

// The small geometry of a 2D game. Angles are degrees, measured from +x toward +y.
namespace zembrel::frame {

// In [0, 360). A vertical vector gives 89.943 or 270.057, not 90 or 270, because an x of 0 is taken as 0.001.
float GetAngleByVector2(Vec2 v);
Vec2 GetVector2ByAngle(float angle);
Vec2 RotateVector2D(Vec2 vector, float angle);
// The mirror image of `origin` across the line through `start` and `end`; through `start` itself when the two meet.
Vec2 GetMirroredPoint2D(Vec2 origin, Vec2 start, Vec2 end);
Vec2 GetMirroredPoint2DByAngle(Vec2 origin, Vec2 start, float angle);
Vec3 RotateVector(Vec3 vector, Vec3 axis, float angle);
// The blend by `scale` (clamped to 0..1) of two rotations given as Euler degrees, applied about z, then x, then y; each
// angle of the answer in [0, 360).
Vec3 LerpEuler(Vec3 from, Vec3 to, float scale);
// Turns the object's world rotation that far toward the rotation of the Euler degrees `to`, in the same way.
void LerpToEuler(Object& target, Vec3 to, float scale);
// Turns the object by `angle` about `axis`, read in its own space or in its parent's.
enum class Space { Self, World };
void RotateTransform(Object& target, Vec3 axis, float angle, Space refer = Space::Self);

// Puts `which` `R` behind and `H` above `target` on the world axes, turned by `angle` about the vertical.
void SetPosAroundTarget(Object& which, const Object& target, float R, float H, float angle);

// The physics queries. Layers are given as a mask of layer numbers.

// The colliders whose outline lies within `radius` of the centre's world x and y, written from the front of one shared
// buffer of `kHitColliderSlots` slots, kept in the global pool under "hitColliders". Slots after those found keep what
// an earlier query wrote there. Another kind of value under that key throws `std::bad_any_cast`.
inline constexpr int kHitColliderSlots = 100;
std::vector<Ref<Collider2D>>& GetAllCollider2DsInCircle(const Object& center, float radius);
// What a fan of `2 * maxDistance` rays (rounded up) from the start's world x and y meets within `maxDistance`, spread
// evenly across `coneAngle` around `forwardAngle`: for each ray in turn its colliders nearest first, so one crossed by
// several rays is listed once for each. A reach too long to count its rays, infinite among them, casts
// `kMaxConeRays` of them across the same cone, each as long as the reach.
inline constexpr int kMaxConeRays = 4096;
std::vector<Ref<Collider2D>> GetAllCollider2DsInConeArea(const Object& start, float forwardAngle, float coneAngle,
                                                         float maxDistance);
// Whether the two running colliders' outlines cross or one holds the other.
bool CheckCollision2D(const Collider2D& collider1, const Collider2D& collider2);
// The main camera's ray through the screen point, cast as a 2D ray along its x and y, or against the 3D physics world.
// Without a hit, or without a main camera, `hitPoint` is zero and the answer false.
bool GetPosInWorld2DForScreenPos(Vec2 screenPos, Vec2& hitPoint, int hitLayers = kAllLayers);
bool GetPosInWorldForScreenPos(Vec2 screenPos, Vec3& hitPoint, int hitLayers = kAllLayers);
// One red segment for this frame, over everything, by every camera: for looking at rays and areas while debugging.
void DrawLine(Vec3 from, Vec3 to);

}  // namespace zembrel::frame
