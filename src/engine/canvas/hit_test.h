#pragma once

#include "engine/core/math.h"

namespace zembrel {

class Camera;
class Object;

// The object of the topmost raycast target of a canvas at a screen point; null if there is none.
Object* HitTest(Vec2 screenPoint);
// Only among the canvases that this camera shows (null: a scene without cameras).
Object* HitTest(const Camera* camera, Vec2 screenPoint);

}  // namespace zembrel
