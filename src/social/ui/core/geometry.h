#pragma once

#include "engine/canvas/canvas.h"

namespace zembrel::social {

inline Rect GetWorldRect(const Object& object) { return object.WorldRect(); }

inline Vec3 GetCenterWorldPos(const Object& object) { return object.LocalToWorld({object.LocalRect().Center(), 0}); }

// Where a point of the world is seen on the canvas, in the canvas's own space: the point on its plane that its camera
// shows in the same place of the screen, also for a point in front of or behind that plane.
inline Vec2 WorldToScreenPoint(const Canvas& canvas, Vec3 worldPoint) {
  const Ref<Canvas> root = Canvas::RootOf(canvas.GetObject());
  const Ref<Camera> camera = root ? root->GetCamera() : nullptr;
  const Vec2 screenPoint = camera ? Vec2(camera->WorldToScreenPoint(worldPoint)) : WorldToScreen(worldPoint);
  return ScreenToLocal(canvas.GetObject(), screenPoint);
}

}  // namespace zembrel::social
