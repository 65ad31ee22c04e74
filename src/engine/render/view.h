#pragma once

#include <compare>
#include <cstdint>

#include "engine/render/mesh.h"
#include "engine/render/viewport.h"

namespace zembrel {

inline constexpr float kUnitsPerWorldUnit = 78;

// Back to front.
enum class SortingLayer : uint8_t { Background, Default, UI, Cover, Overlay };

// What is drawn first has the smaller key. Equal keys keep the order of the tree.
struct SortKey {
  int cameraDepth = 0;
  SortingLayer layer = SortingLayer::Default;
  int order = 0;

  auto operator<=>(const SortKey&) const = default;
};

// What an orthographic camera sees. The default shows the world's origin in the middle of the screen, at 78 canvas
// units to the world unit.
struct View {
  Affine WorldToScreen() const {
    const float scale = kScreenHeight / 2 / halfHeight;
    return {{scale, 0}, {0, scale}, kScreenSize / 2.0f - center * scale};
  }
  Vec2 ScreenToWorld(Vec2 point) const {
    return center + (point - kScreenSize / 2.0f) * (2 * halfHeight / kScreenHeight);
  }

  Vec2 center{0};
  float halfHeight = kScreenHeight / 2 / kUnitsPerWorldUnit;
};

}  // namespace zembrel
