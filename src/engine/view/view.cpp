/*
 * Converts points between world, viewport and screen for one camera pose. The general way goes
 * through the camera's space and the projection; an upright orthographic camera takes a shortcut,
 * one scale and shift from FlatWorldToScreen, which WorldToScreen and ScreenToWorld both use. In
 * viewport and screen points z is the distance along the camera's forward axis, not a clip depth,
 * and the way back to the world relies on it.
 */
#include "engine/view/view.h"

#include <glm/gtc/matrix_transform.hpp>

namespace zembrel {
namespace {

// Compared exactly, so the slightest turn takes the general way. Plain scale does not: PoseOf has
// already made an axis of (2, 0, 0) into (1, 0, 0).
bool IsUpright(const Mat4& pose) {
  return Vec3(pose[0]) == Vec3(1, 0, 0) && Vec3(pose[1]) == Vec3(0, 1, 0) && Vec3(pose[2]) == Vec3(0, 0, 1);
}

}  // namespace

Mat4 View::PoseOf(const Mat4& worldMatrix) {
  Mat4 pose = worldMatrix;
  for (int axis = 0; axis < 3; ++axis) {
    const float length = glm::length(Vec3(pose[axis]));
    // An axis scaled to zero has no direction and stays as it is, since dividing would fill it
    // with NaN.
    if (length > 0) pose[axis] /= length;
  }
  return pose;
}

float View::Aspect() const {
  const Rect area = ScreenArea();
  // An area without height counts as square, which avoids a division by zero.
  return area.size.y > 0 ? area.size.x / area.size.y : 1;
}

Mat4 View::WorldToCamera() const { return glm::inverse(cameraToWorld); }

Mat4 View::Projection() const {
  // Both projections look along positive z and give depths from -1 to 1, the range that FlatDepth
  // in the passes uses too.
  if (orthographic) {
    const float halfHeight = OrthographicHalfHeight();
    const float halfWidth = halfHeight * Aspect();
    return glm::orthoLH_NO(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClip, farClip);
  }
  return glm::perspectiveLH_NO(fieldOfView * kDegToRad, Aspect(), nearClip, farClip);
}

Mat4 View::WorldToScreenClip() const {
  // The viewport's clip space to the clip space of the whole screen.
  const Rect area = ScreenArea();
  // On a screen 1000 wide, a viewport from 500 to 1000 gets scale 0.5 and shift 750 / 1000 * 2 - 1
  // = 0.5, so its clip range -1 to 1 becomes 0 to 1.
  Mat4 toScreen(1);
  toScreen[0][0] = area.size.x / screen.x;
  toScreen[1][1] = area.size.y / screen.y;
  toScreen[3][0] = (area.Center().x / screen.x) * 2 - 1;
  toScreen[3][1] = (area.Center().y / screen.y) * 2 - 1;
  return toScreen * Projection() * WorldToCamera();
}

Vec3 View::WorldToViewport(Vec3 worldPoint) const {
  const Vec4 clip = Projection() * WorldToCamera() * Vec4(worldPoint, 1);
  // A point in the plane of a perspective camera's eye has w near 0 and no place in the picture;
  // it is put in the middle of the viewport.
  const Vec2 ndc = std::abs(clip.w) > 1e-20f ? Vec2(clip) / clip.w : Vec2(0);
  return {ndc * 0.5f + 0.5f, DepthOf(worldPoint)};
}

Vec3 View::ViewportToWorld(Vec3 viewportPoint) const {
  const Vec2 ndc = Vec2(viewportPoint) * 2.0f - 1.0f;
  const float distance = viewportPoint.z;
  Vec3 inCamera;
  if (orthographic) {
    const float halfHeight = OrthographicHalfHeight();
    inCamera = {ndc.x * halfHeight * Aspect(), ndc.y * halfHeight, distance};
  } else {
    // The visible height grows with the distance: at 90 degrees and distance 10 it is 10 to each
    // side of the axis. At distance 0 all viewport points meet in the camera's position.
    const float halfHeight = distance * std::tan(fieldOfView * kDegToRad / 2);
    inCamera = {ndc.x * halfHeight * Aspect(), ndc.y * halfHeight, distance};
  }
  return Vec3(cameraToWorld * Vec4(inCamera, 1));
}

Vec2 View::ScreenToViewport(Vec2 screenPoint) const {
  const Rect area = ScreenArea();
  return (screenPoint - area.min) / area.size;
}

Vec2 View::ViewportToScreen(Vec2 viewportPoint) const {
  const Rect area = ScreenArea();
  return area.min + viewportPoint * area.size;
}

Vec3 View::WorldToScreen(Vec3 worldPoint) const {
  if (const auto flat = FlatWorldToScreen()) return {(*flat)(Vec2(worldPoint)), DepthOf(worldPoint)};
  const Vec3 viewportPoint = WorldToViewport(worldPoint);
  return {ViewportToScreen(Vec2(viewportPoint)), viewportPoint.z};
}

Vec3 View::ScreenToWorld(Vec3 screenPoint) const {
  if (const auto flat = FlatWorldToScreen()) {
    const Vec2 onPlane = (*flat->Inverse())(Vec2(screenPoint));
    return {onPlane, Position().z + screenPoint.z};
  }
  return ViewportToWorld({ScreenToViewport(Vec2(screenPoint)), screenPoint.z});
}

Ray View::ScreenRay(Vec2 screenPoint) const {
  const Vec2 viewportPoint = ScreenToViewport(screenPoint);
  // Going through a point on each clip plane serves both projections: rays run parallel when
  // orthographic and spread out in perspective. The origin is on the near plane, not at the
  // camera.
  const Vec3 from = ViewportToWorld({viewportPoint, nearClip});
  const Vec3 to = ViewportToWorld({viewportPoint, farClip});
  return {from, glm::normalize(to - from)};
}

// The distance matters only in perspective. An orthographic half height of 5 on an area 1000 high
// gives 10 / 1000 = 0.01 at any distance.
float View::WorldUnitsPerScreenUnit(float distance) const {
  const float height =
      orthographic ? 2 * OrthographicHalfHeight() : 2 * distance * std::tan(fieldOfView * kDegToRad / 2);
  return height / ScreenArea().size.y;
}

// Signed: a point behind the camera has a negative depth.
float View::DepthOf(Vec3 worldPoint) const { return glm::dot(worldPoint - Position(), Forward()); }

std::optional<Affine> View::FlatWorldToScreen() const {
  if (!orthographic || !IsUpright(cameraToWorld) || orthographicSize <= 0) return std::nullopt;
  const Rect area = ScreenArea();
  // With an area 1000 high and a half height of 5 the scale is 100. A camera at x 2 over an area
  // centred on 500 gets the shift 500 - 200 = 300, so world x 2 lands on 500.
  const float scale = area.size.y / 2 / OrthographicHalfHeight();
  return Affine{{scale, 0}, {0, scale}, area.Center() - Vec2(Position()) * scale};
}

}  // namespace zembrel
