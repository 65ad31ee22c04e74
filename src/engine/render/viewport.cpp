#include "engine/render/viewport.h"

#include <algorithm>
#include <cmath>

namespace zembrel {

Viewport::Viewport(int windowWidth, int windowHeight) {
  const float scale = std::min(windowWidth / kScreenWidth, windowHeight / kScreenHeight);
  area.width = std::max(1, static_cast<int>(std::lround(kScreenWidth * scale)));
  area.height = std::max(1, static_cast<int>(std::lround(kScreenHeight * scale)));
  area.x = (windowWidth - area.width) / 2;
  area.y = (windowHeight - area.height) / 2;
}

Vec2 Viewport::ToScreen(Vec2 windowPoint) const {
  const Vec2 fromBottomLeft(windowPoint.x - area.x, area.y + area.height - windowPoint.y);
  return fromBottomLeft * kScreenSize / Vec2(area.width, area.height);
}

Vec2 Viewport::ToWindow(Vec2 screenPoint) const {
  const Vec2 fromBottomLeft = screenPoint * Vec2(area.width, area.height) / kScreenSize;
  return {area.x + fromBottomLeft.x, area.y + area.height - fromBottomLeft.y};
}

}  // namespace zembrel
