#pragma once

#include "engine/view/camera.h"

namespace zembrel {

// Screen points are in canvas units: (0, 0) is the bottom left corner and (1080, 1920) the top right.

// Through the main camera, or the default view in a scene without one. A screen point becomes a point of the world's
// plane z = 0.
Vec2 WorldToScreen(Vec3 worldPoint);
Vec3 ScreenToWorld(Vec2 screenPoint);

// Through the camera of the object's canvas. For a canvas seen at a slant, these are the maps of its plane.
Affine LocalToScreen(const Object& object);
// The origin if the object is scaled to nothing.
Vec2 ScreenToLocal(const Object& object, Vec2 screenPoint);
// The screen point of the object's pivot, and the box around its rectangle.
Vec2 ScreenPosition(const Object& object);
Rect ScreenRect(const Object& object);

}  // namespace zembrel
