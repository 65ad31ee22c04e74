#pragma once

#include "engine/assets/bitmap.h"
#include "engine/core/math.h"

namespace zembrel {

// The reference screen, in canvas units: the interface is laid out for it, and it always fits whole in the window.
inline constexpr float kScreenWidth = 1080;
inline constexpr float kScreenHeight = 1920;
inline constexpr Vec2 kScreenSize{kScreenWidth, kScreenHeight};

// A clip that lets everything through; the window cuts off what lies beyond it.
inline constexpr Rect kUnclipped{{-1e5f, -1e5f}, {2e5f, 2e5f}};

// The screen is the whole window in canvas units, with the origin at its bottom left and y up: the reference screen
// made taller for a window narrower than it, or wider for a wider one. So it has the window's shape, and the reference
// screen fits in it whole.
Vec2 ScreenSizeFor(float windowWidth, float windowHeight);
// This run's screen; the reference until a window says otherwise.
Vec2 ScreenSize();
// Takes the shape of the window, whose size may be in any unit. True if the screen changed.
bool SetScreenShape(float windowWidth, float windowHeight);
// The part of a screen that the interface is laid out in: the reference width, centred, and the whole height. On a
// screen of the reference's shape it is the whole screen.
Rect InterfaceArea(Vec2 screen);

// Where the screen lies in a window: as large as fits and centred, which is the whole window when they have one shape.
class Viewport {
 public:
  Viewport(int windowWidth, int windowHeight, Vec2 screen = ScreenSize());

  PixelRect Area() const { return area; }
  Vec2 Screen() const { return screen; }
  // Window points count from the top left, in the unit that the window's size was given in.
  Vec2 ToScreen(Vec2 windowPoint) const;
  Vec2 ToWindow(Vec2 screenPoint) const;

 private:
  PixelRect area;
  Vec2 screen;
};

}  // namespace zembrel
