#pragma once

#include "engine/canvas/camera.h"

namespace zembrel::effects {

// A copy of `original` under `parent`, with its pivot on a screen point.
template <class T>
Ref<T> SpawnAt(const Ref<T>& original, Object& parent, Vec2 screenPos) {
  const Ref<T> copy = Instantiate(original, parent);
  parent.Child(parent.ChildCount() - 1)->SetLocalPosition(ScreenToLocal(parent, screenPos));
  return copy;
}

}  // namespace zembrel::effects
