/*
 * Converts points between world, screen and object space, through the main camera's view or that
 * of an object's canvas.
 */
#include "engine/canvas/camera.h"

#include "engine/canvas/canvas.h"

namespace zembrel {
namespace {

View MainView() { return ViewOf(Camera::Main().Get()); }

}  // namespace

Vec2 WorldToScreen(Vec3 worldPoint) { return Vec2(MainView().WorldToScreen(worldPoint)); }

Vec3 ScreenToWorld(Vec2 screenPoint) {
  const View view = MainView();
  if (const auto flat = view.FlatWorldToScreen()) return {(*flat->Inverse())(screenPoint), 0};
  const Ray ray = view.ScreenRay(screenPoint);
  // A ray almost parallel to the plane z = 0 has no usable crossing, so its origin is returned.
  // Otherwise, from z = 10 with direction z = -0.5, it crosses 20 along.
  if (std::abs(ray.direction.z) < 1e-6f) return ray.origin;
  return ray.At(-ray.origin.z / ray.direction.z);
}

Affine LocalToScreen(const Object& object) { return Canvas::LocalToScreen(object); }

Vec2 ScreenToLocal(const Object& object, Vec2 screenPoint) {
  const auto inverse = LocalToScreen(object).Inverse();
  return inverse ? (*inverse)(screenPoint) : Vec2(0);
}

Vec2 ScreenPosition(const Object& object) { return LocalToScreen(object).origin; }

Rect ScreenRect(const Object& object) { return LocalToScreen(object).Bounds(object.LocalRect()); }

}  // namespace zembrel
