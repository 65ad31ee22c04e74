#pragma once

#include <cmath>

#include "engine/canvas/canvas.h"

namespace zembrel::social {

inline Rect GetWorldRect(const Object& object) { return object.WorldRect(); }

inline Vec3 GetCenterWorldPos(const Object& object) { return object.LocalToWorld({object.LocalRect().Center(), 0}); }

// Where a point of the world is seen on the canvas, in the canvas's own space: the point of the canvas's plane on the
// ray of its camera through the point, so also for a point in front of or behind that plane and a canvas at a slant.
// A canvas seen edge on has no such point; then the point is dropped straight onto its plane.
inline Vec2 WorldToScreenPoint(const Canvas& canvas, Vec3 worldPoint) {
  const Object& object = canvas.GetObject();
  const Ref<Canvas> root = Canvas::RootOf(object);
  const View view = ViewOf(root ? root->GetCamera().Get() : Camera::Main().Get());
  const Ray ray = view.ScreenRay(Vec2(view.WorldToScreen(worldPoint)));
  const Mat4& world = object.WorldMatrix();
  const Vec3 normal = glm::cross(Vec3(world[0]), Vec3(world[1]));
  const float facing = glm::dot(ray.direction, normal);
  if (std::abs(facing) <= 1e-6f * glm::length(normal)) return Vec2(object.WorldToLocal(worldPoint));
  return Vec2(object.WorldToLocal(ray.At(glm::dot(Vec3(world[3]) - ray.origin, normal) / facing)));
}

}  // namespace zembrel::social
