/*
 * Turns a screen point into the object under it by sending the view's ray through the physics
 * world or the 2D colliders, as far as the clip planes lie apart and on the camera's layers, or on
 * all layers when the camera is null.
 */
#include "engine/physics/physics_pickers.h"

#include "engine/core/shared.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/view/camera.h"

namespace zembrel {
namespace {

// How far behind an orthographic camera 2D colliders are still found.
constexpr float kFlatReach = 1e4f;

int Mask(const Camera* camera) { return camera ? camera->CullingMask() : kAllLayers; }

int Depth(const Object& object) {
  int depth = 0;
  for (const Object* parent = object.ParentPtr(); parent; parent = parent->ParentPtr()) ++depth;
  return depth;
}

}  // namespace

std::optional<Pick> PhysicsPicker::PickAt(const Camera* camera, const View& view, Vec2 screenPoint) {
  auto* physics = FindShared<PhysicsWorld>();
  if (!physics) return std::nullopt;
  const Ray ray = view.ScreenRay(screenPoint);
  const auto hit = physics->Raycast(ray, view.farClip - view.nearClip, Mask(camera));
  if (!hit) return std::nullopt;
  return Pick{.object = hit->object, .point = hit->point, .distance = hit->distance, .camera = camera};
}

std::optional<Pick> Collider2DPicker::PickAt(const Camera* camera, const View& view, Vec2 screenPoint) {
  Ray ray = view.ScreenRay(screenPoint);
  float reach = view.farClip - view.nearClip;
  // Seen flat, a 2D map counts wherever it lies along the camera's axis, also in the camera's own plane.
  if (view.orthographic) {
    // Distances now come out kFlatReach too long, which the loop takes off again: a collider 5
    // behind the start is met at 9995 and ends at -5, still within reach.
    ray.origin -= ray.direction * kFlatReach;
  }
  std::optional<Pick> best;
  int bestDepth = -1;
  for (RaycastHit2D& hit : IntersectRayAll2D(ray, Mask(camera))) {
    if (view.orthographic) hit.distance -= kFlatReach;
    // Stopping here relies on hits that come nearest first. Once there is a best hit, only one at
    // that same distance gets past this line, so depth alone decides.
    if (hit.distance > reach || (best && hit.distance > best->distance)) break;
    const int depth = Depth(hit.collider->GetObject());
    if (best && depth <= bestDepth) continue;
    best = Pick{.object = &hit.collider->GetObject(), .point = hit.point, .distance = hit.distance, .camera = camera};
    bestDepth = depth;
  }
  return best;
}

}  // namespace zembrel
