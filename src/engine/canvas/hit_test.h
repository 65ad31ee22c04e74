#pragma once

#include "engine/core/math.h"

namespace zembrel {

class Object;

// The object of the topmost raycast target at a screen point; null if there is none.
Object* HitTest(Vec2 screenPoint);

}  // namespace zembrel
