/*
 * Fits the screen to a window's shape and converts points between the two. `SetScreenShape` stores
 * the size in one shared value that `ScreenSize` reads. A `Viewport` keeps the screen it was built
 * with, so a new one is needed to follow a change.
 */
#include "engine/render/viewport.h"

#include <algorithm>
#include <cmath>

#include "engine/core/shared.h"

namespace zembrel {
namespace {

struct ScreenShape {
  Vec2 size = kScreenSize;
};

}  // namespace

Vec2 ScreenSizeFor(float windowWidth, float windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return kScreenSize;
  const float aspect = windowWidth / windowHeight;
  // A 540 by 1200 window has aspect 0.45, below 0.5625, so its screen is 1080 by 2400.
  if (aspect < kScreenWidth / kScreenHeight) return {kScreenWidth, kScreenWidth / aspect};
  return {kScreenHeight * aspect, kScreenHeight};
}

Vec2 ScreenSize() {
  const ScreenShape* shape = FindShared<ScreenShape>();
  return shape ? shape->size : kScreenSize;
}

bool SetScreenShape(float windowWidth, float windowHeight) {
  const Vec2 size = ScreenSizeFor(windowWidth, windowHeight);
  return std::exchange(Shared<ScreenShape>().size, size) != size;
}

Rect InterfaceArea(Vec2 screen) {
  const float width = std::min(screen.x, kScreenWidth);
  return {{(screen.x - width) / 2, 0}, {width, screen.y}};
}

Viewport::Viewport(int windowWidth, int windowHeight, Vec2 screen) : screen(screen) {
  const float scale = std::min(windowWidth / screen.x, windowHeight / screen.y);
  // At least one pixel each way, even for a window of size zero, so that `ToScreen` has no zero to
  // divide by.
  area.width = std::clamp(static_cast<int>(std::lround(screen.x * scale)), 1, std::max(1, windowWidth));
  area.height = std::clamp(static_cast<int>(std::lround(screen.y * scale)), 1, std::max(1, windowHeight));
  area.x = (windowWidth - area.width) / 2;
  area.y = (windowHeight - area.height) / 2;
}

Vec2 Viewport::ToScreen(Vec2 windowPoint) const {
  // Window y runs down and screen y up. For the reference screen in a 540 by 1080 window, the area
  // is 540 by 960 at y 60, so window y 60 becomes screen y 1920.
  const Vec2 fromBottomLeft(windowPoint.x - area.x, area.y + area.height - windowPoint.y);
  return fromBottomLeft * screen / Vec2(area.width, area.height);
}

Vec2 Viewport::ToWindow(Vec2 screenPoint) const {
  const Vec2 fromBottomLeft = screenPoint * Vec2(area.width, area.height) / screen;
  return {area.x + fromBottomLeft.x, area.y + area.height - fromBottomLeft.y};
}

}  // namespace zembrel
