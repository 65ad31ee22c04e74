#pragma once

#include "engine/async/ref.h"
#include "engine/core/math.h"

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
// Turns the object by `angle` about `axis`, read in its own space or in its parent's.
enum class Space { Self, World };
void RotateTransform(Object& target, Vec3 axis, float angle, Space refer = Space::Self);

// Puts `which` `R` behind and `H` above `target` on the world axes, turned by `angle` about the vertical.
void SetPosAroundTarget(Object& which, const Object& target, float R, float H, float angle);

}  // namespace zembrel::frame
