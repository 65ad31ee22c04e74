#pragma once

#include "engine/canvas/canvas.h"

namespace zembrel::social {

inline Rect GetWorldRect(const Object& object) { return object.WorldRect(); }

inline Vec3 GetCenterWorldPos(const Object& object) { return object.LocalToWorld({object.LocalRect().Center(), 0}); }

// Where a point of the world lies in the canvas's own space.
inline Vec2 WorldToScreenPoint(const Canvas& canvas, Vec3 worldPoint) {
  return canvas.GetObject().WorldToLocal(worldPoint);
}

}  // namespace zembrel::social
