#include "engine/canvas/hit_test.h"

#include "engine/canvas/draw_order.h"
#include "engine/canvas/graphic.h"
#include "engine/core/shared.h"

namespace zembrel {

Object* HitTest(Vec2 screenPoint) {
  const auto entries = Shared<DrawOrder>().Entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!entry->blocksRaycasts || !entry->graphic->IsRaycastTarget() || !entry->clip.Contains(screenPoint)) continue;
    const auto toLocal = entry->toScreen.Inverse();
    if (toLocal && entry->graphic->HitArea().Contains((*toLocal)(screenPoint))) return &entry->graphic->GetObject();
  }
  return nullptr;
}

}  // namespace zembrel
