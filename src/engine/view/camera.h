#pragma once

#include <span>

#include "engine/scene/component.h"
#include "engine/view/view.h"

namespace zembrel {

// What a camera does to its viewport before it draws.
enum class ClearFlags : uint8_t { Color, Depth, Nothing };
constexpr std::string_view EnumNames(ClearFlags) { return "color depth nothing"; }

// Looks along the z axis of its object, from the object's position, and draws one pass of the frame into its viewport:
// what the producers (canvases, world sprites, meshes) give it of the layers it sees. Cameras draw in camera order, the
// lowest depth first, and with equal depths in the order in which they were enabled. A scene needs none: canvases are
// then seen as by a camera with the default fields at the origin.
//
// Fields: orthographic (true), orthographicSize (half the viewport's height in world units), fieldOfView (vertical,
// degrees), nearClip, farClip, viewport (x y width height, fractions of the screen), clearFlags (color depth nothing),
// background (colour), depth (camera order), depthTest (false), cullingMask (bit n shows objects on layer n). The main
// camera is the one whose object has the tag "MainCamera".
class Camera : public Component {
 public:
  static constexpr std::string_view kMainTag = "MainCamera";
  static constexpr Color kDefaultBackground = Color::FromRgb(0x2a1a5e);

  static void Describe(Fields<Camera>& f);
  // The first running camera in camera order on an object tagged "MainCamera"; empty if there is none.
  static Ref<Camera> Main();
  // Every running camera, in camera order. Valid until a camera is enabled, disabled or given another depth.
  static std::span<Camera* const> InOrder();
  // Changes whenever a camera is enabled or disabled, or a field changes (but not when it moves).
  static uint64_t Revision();

  // Where it is and what it sees now.
  View GetView() const;

  bool IsOrthographic() const { return orthographic; }
  void SetOrthographic(bool value);
  float OrthographicSize() const { return orthographicSize; }
  void SetOrthographicSize(float value);
  float FieldOfView() const { return fieldOfView; }
  void SetFieldOfView(float degrees);
  float NearClip() const { return nearClip; }
  float FarClip() const { return farClip; }
  void SetClipPlanes(float nearPlane, float farPlane);
  Rect Viewport() const { return {{viewport.x, viewport.y}, {viewport.z, viewport.w}}; }
  void SetViewport(const Rect& fractions);
  ClearFlags Clear() const { return clearFlags; }
  void SetClear(ClearFlags value);
  Color Background() const { return background; }
  void SetBackground(Color value);
  int Depth() const { return depth; }
  void SetDepth(int value);
  bool DepthTest() const { return depthTest; }
  void SetDepthTest(bool value);
  int CullingMask() const { return cullingMask; }
  void SetCullingMask(int value);
  bool Sees(int layer) const { return (static_cast<unsigned>(cullingMask) >> (layer & 31) & 1) != 0; }
  bool IsMain() const;

  // Through this camera; see `View` for the spaces.
  Vec3 WorldToScreenPoint(Vec3 worldPoint) const { return GetView().WorldToScreen(worldPoint); }
  Vec3 ScreenToWorldPoint(Vec3 screenPoint) const { return GetView().ScreenToWorld(screenPoint); }
  Vec3 WorldToViewportPoint(Vec3 worldPoint) const { return GetView().WorldToViewport(worldPoint); }
  Vec3 ViewportToWorldPoint(Vec3 viewportPoint) const { return GetView().ViewportToWorld(viewportPoint); }
  Vec2 ScreenToViewportPoint(Vec2 screenPoint) const { return GetView().ScreenToViewport(screenPoint); }
  Vec2 ViewportToScreenPoint(Vec2 viewportPoint) const { return GetView().ViewportToScreen(viewportPoint); }
  Ray ScreenPointToRay(Vec2 screenPoint) const { return GetView().ScreenRay(screenPoint); }

 private:
  void OnEnable() override;
  void OnDisable() override;
  void Changed();
  // Among the running cameras, in camera order.
  void TakePlace();

  bool orthographic = true;
  float orthographicSize = View().orthographicSize;
  float fieldOfView = View().fieldOfView;
  float nearClip = View().nearClip;
  float farClip = View().farClip;
  Vec4 viewport{0, 0, 1, 1};
  ClearFlags clearFlags = ClearFlags::Color;
  Color background = kDefaultBackground;
  int depth = 0;
  bool depthTest = false;
  int cullingMask = -1;
  uint64_t enabledAt = 0;
};

// The view of a camera, or the default view without one.
View ViewOf(const Camera* camera);

}  // namespace zembrel
