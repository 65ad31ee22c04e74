#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "engine/render/mesh.h"
#include "engine/render/viewport.h"

namespace zembrel {

inline constexpr float kUnitsPerWorldUnit = 78;

// Back to front.
enum class SortingLayer : uint8_t { Background, Default, UI, Cover, Overlay };

// The order of items within one pass: what is drawn first has the smaller key. Depth is the distance before the camera,
// so of two items on one layer and order the farther is drawn first. Equal keys keep the order of the tree.
struct SortKey {
  SortingLayer layer = SortingLayer::Default;
  int order = 0;
  float depth = 0;

  std::partial_ordering operator<=>(const SortKey& other) const {
    if (const auto byLayer = layer <=> other.layer; byLayer != 0) return byLayer;
    if (const auto byOrder = order <=> other.order; byOrder != 0) return byOrder;
    return other.depth <=> depth;
  }
  bool operator==(const SortKey&) const = default;
};

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // of length 1

  Vec3 At(float distance) const { return origin + direction * distance; }
};

// What a camera sees, as a value: the pass, the pickers and the conversions need no component. The default is what the
// game has always shown: an orthographic camera at the world's origin whose screen shows canvas units at 78 to the
// world unit.
//
// Camera space has x to the right, y up and z forward, away from the camera. Screen points are canvas units, with
// (0, 0) at the bottom left of the screen and `screen` at its top right; viewport points are fractions of the camera's
// own viewport, (0, 0) at its bottom left. The z of a screen or viewport point is its distance before the camera in
// world units.
//
// The screen has the window's shape (viewport.h). A perspective camera keeps its vertical field of view on every shape.
// An orthographic one shows at least what it would on the reference screen: more above and below on a taller screen,
// more at the sides on a wider one, so that a canvas before it keeps its scale.
struct View {
  // The camera's object pose, without its scale: camera space to the world.
  Mat4 cameraToWorld{1};
  bool orthographic = true;
  // Half the viewport's height in world units on the reference screen.
  float orthographicSize = kScreenHeight / 2 / kUnitsPerWorldUnit;
  float fieldOfView = 60;  // vertical, in degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Rect viewport{{0, 0}, {1, 1}};  // fractions of the screen
  Vec2 screen = kScreenSize;      // the whole screen, in canvas units

  // The camera's pose as a view; `worldMatrix` may carry a scale, which is ignored.
  static Mat4 PoseOf(const Mat4& worldMatrix);

  // The viewport on the screen, in canvas units.
  Rect ScreenArea() const { return {viewport.min * screen, viewport.size * screen}; }
  float Aspect() const;
  // Half the viewport's height in world units, as an orthographic camera shows it on this screen.
  float OrthographicHalfHeight() const { return orthographicSize * screen.y / kScreenHeight; }
  Vec3 Position() const { return Vec3(cameraToWorld[3]); }
  Vec3 Forward() const { return glm::normalize(Vec3(cameraToWorld[2])); }
  Mat4 WorldToCamera() const;
  // Camera space to clip space of the viewport, with z from -1 at the near plane to 1 at the far one.
  Mat4 Projection() const;
  // The world to clip space of the whole screen, which the renderer draws in.
  Mat4 WorldToScreenClip() const;

  Vec3 WorldToScreen(Vec3 worldPoint) const;
  Vec3 ScreenToWorld(Vec3 screenPoint) const;
  Vec3 WorldToViewport(Vec3 worldPoint) const;
  Vec3 ViewportToWorld(Vec3 viewportPoint) const;
  Vec2 ScreenToViewport(Vec2 screenPoint) const;
  Vec2 ViewportToScreen(Vec2 viewportPoint) const;
  // From the near plane through the screen point, forwards.
  Ray ScreenRay(Vec2 screenPoint) const;
  // The distance of a world point before the camera, along its forward axis.
  float DepthOf(Vec3 worldPoint) const;

  // For an orthographic camera that looks straight along the world's z: the exact map of the plane onto the screen
  // that the 2D canvas is drawn with. None otherwise.
  std::optional<Affine> FlatWorldToScreen() const;
  // World units per canvas unit of the screen, at that distance before the camera.
  float WorldUnitsPerScreenUnit(float distance) const;

  bool operator==(const View&) const = default;
};

}  // namespace zembrel
