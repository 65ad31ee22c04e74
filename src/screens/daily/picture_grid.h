#pragma once

#include "engine/scene/component.h"

namespace zembrel::screens {

// A copy of `cell` that fills one place of a grid laid over `area`. Places count from the bottom left.
inline Ref<Object> AddGridCell(const Ref<Object>& cell, const Ref<Object>& area, Vec2Int place, Vec2Int gridSize) {
  const Ref<Object> added = Instantiate(cell, area);
  added->SetName(fmt::format("{}-{}", place.x, place.y));
  added->SetAnchors(Vec2(place) / Vec2(gridSize), Vec2(place + 1) / Vec2(gridSize));
  return added;
}

}  // namespace zembrel::screens
