/*
 * Finds what lies under a screen point by walking the draw order from its end, so that what is
 * drawn last is met first. The filter and the flags are checked first, then the screen areas, and
 * only then is the point mapped into the graphic's own plane.
 */
#include "engine/canvas/hit_test.h"

#include "engine/canvas/draw_order.h"
#include "engine/canvas/graphic.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

template <class Wanted>
Object* TopmostAt(Vec2 screenPoint, const Wanted& wanted) {
  const auto entries = Shared<DrawOrder>().Entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!wanted(*entry) || !entry->blocksRaycasts || !entry->graphic->IsRaycastTarget()) continue;
    if (!entry->clip.Contains(screenPoint) || !entry->view->ScreenArea().Contains(screenPoint)) continue;
    const auto local = entry->ScreenToLocal(screenPoint);
    // `HitArea` is in the graphic's own space, hence the mapped point; a plane seen edge on gives
    // none and is passed over.
    if (local && entry->graphic->HitArea().Contains(*local)) return &entry->graphic->GetObject();
  }
  return nullptr;
}

}  // namespace

Object* HitTest(Vec2 screenPoint) {
  return TopmostAt(screenPoint, [](const DrawOrder::Entry&) { return true; });
}

Object* HitTest(const Camera* camera, Vec2 screenPoint) {
  return TopmostAt(screenPoint, [camera](const DrawOrder::Entry& entry) { return entry.camera == camera; });
}

}  // namespace zembrel
