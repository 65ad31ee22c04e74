/*
 * Holds the fading and input rules of a subtree and the rectangle that clips one; setters touch
 * the world when drawing or hits may change.
 */
#include "engine/canvas/canvas_group.h"

#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(CanvasGroup);
ZEMBREL_COMPONENT(ClipMask);

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
  f.Add(FIELD(alpha)).Add(FIELD(interactable)).Add(FIELD(blocksRaycasts));
}

bool CanvasGroup::AllowsInteraction(const Object& object) {
  for (const Object* at = &object; at; at = at->ParentPtr()) {
    const CanvasGroup* group = at->GetPtr<CanvasGroup>();
    if (group && group->IsEnabled() && !group->interactable) return false;
  }
  return true;
}

void CanvasGroup::SetAlpha(float value) {
  // Compares clamped values, so setting 1.5 over 1 touches nothing.
  if (std::exchange(alpha, Clamp01(value)) != Clamp01(value)) World::Touch();
}

void CanvasGroup::SetBlocksRaycasts(bool value) {
  if (std::exchange(blocksRaycasts, value) != value) World::Touch();
}

void ClipMask::SetPadding(Vec2 value) {
  padding = value;
  World::Touch();
}

void ClipMask::SetBottomInset(float value) {
  if (std::exchange(bottomInset, value) != value) World::Touch();
}

// The inset raises the bottom and leaves the top. A 100 by 50 rectangle at (0, 0), padding (5, 5)
// and inset 10 give (-5, 5) and 110 by 50.
Rect ClipMask::LocalArea() const {
  const Rect rect = GetObject().LocalRect();
  const Vec2 inset(0, bottomInset);
  return {rect.min - padding + inset, rect.size + 2.0f * padding - inset};
}

}  // namespace zembrel
