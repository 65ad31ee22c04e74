#pragma once

#include "engine/render/view.h"
#include "engine/scene/component.h"

namespace zembrel {

// An orthographic camera that looks along z from its object's position. A scene needs none: canvases are then seen as
// by a camera with the default fields at the origin.
//
// Fields: orthographicSize (half the screen's height in world units), background (colour), depth (greater is drawn
// later), cullingMask (bit n shows objects on layer n), main (true).
class Camera : public Component {
 public:
  static void Describe(Fields<Camera>& f);
  // The main camera that was enabled last; empty if there is none.
  static Ref<Camera> Main();

  View GetView() const { return {Vec2(GetObject().WorldPosition()), orthographicSize}; }
  float OrthographicSize() const { return orthographicSize; }
  void SetOrthographicSize(float value);
  Color Background() const { return background; }
  void SetBackground(Color value);
  int Depth() const { return depth; }
  bool Sees(int layer) const { return (static_cast<unsigned>(cullingMask) >> (layer & 31) & 1) != 0; }

  static constexpr Color kDefaultBackground = Color::FromRgb(0x2a1a5e);

 private:
  void OnEnable() override;

  float orthographicSize = View().halfHeight;
  Color background = kDefaultBackground;
  int depth = 0;
  int cullingMask = -1;
  bool main = true;
};

// Screen points are in canvas units: (0, 0) is the bottom left corner and (1080, 1920) the top right.

// Through the main camera.
Vec2 WorldToScreen(Vec3 worldPoint);
Vec3 ScreenToWorld(Vec2 screenPoint);

// Through the camera of the object's canvas.
Affine LocalToScreen(const Object& object);
// The origin if the object is scaled to nothing.
Vec2 ScreenToLocal(const Object& object, Vec2 screenPoint);
// The screen point of the object's pivot, and the box around its rectangle.
Vec2 ScreenPosition(const Object& object);
Rect ScreenRect(const Object& object);

}  // namespace zembrel
