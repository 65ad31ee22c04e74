#pragma once

#include "engine/assets/bitmap.h"
#include "engine/core/math.h"

namespace zembrel {

// The game's screen, in canvas units, with the origin at the bottom left and y up. It never changes with the window.
inline constexpr float kScreenWidth = 1080;
inline constexpr float kScreenHeight = 1920;
inline constexpr Vec2 kScreenSize{kScreenWidth, kScreenHeight};

// Where the screen lies in a window: as large as fits, centred, with bars on two sides.
class Viewport {
 public:
  Viewport(int windowWidth, int windowHeight);

  PixelRect Area() const { return area; }
  // Window points count from the top left, in the unit that the window's size was given in.
  Vec2 ToScreen(Vec2 windowPoint) const;
  Vec2 ToWindow(Vec2 screenPoint) const;

 private:
  PixelRect area;
};

}  // namespace zembrel
