/*
 * Keeps the level's shared item list and hands out its token, and works out the room between the
 * walls from their colliders.
 */
#include "minigames/droviq/play/field_level.h"

#include <algorithm>

#include "engine/physics/collider.h"
#include "minigames/droviq/play/clickable_item.h"

namespace zembrel::minigames::droviq {

CancellationToken FieldLevel::Token() const {
  if (cancellation) return cancellation->Token();
  CancellationSource none;
  none.Cancel();
  return none.Token();
}

void FieldLevel::SetAllClickable(bool value) {
  for (const Ref<ClickableInGameItem>& item : items) {
    // False reaches every item present; true skips those in the bar or used up, leaving their flag
    // as it was.
    if (item && (!value || (!item->inBar && !item->usedUp))) item->_isClickable = value;
  }
}

void FieldLevel::Forget(const ClickableInGameItem& item) {
  // Drops empty references in the same sweep; history is left untouched.
  std::erase_if(items, [&](const Ref<ClickableInGameItem>& kept) { return kept.Get() == &item || !kept; });
}

std::pair<float, float> FieldWalls::XRange(float sizes, float margin) const {
  const auto edge = [&](const Ref<BoxCollider>& wall, float inwards) {
    // A left wall at x = -5 of size 1, with sizes 0.5 and margin 0.2, gives -5 + 0.7 = -4.3.
    return wall->GetObject().WorldPosition().x + inwards * (sizes * wall->Size().x + margin);
  };
  return {edge(left, 1), edge(right, -1)};
}

std::pair<float, float> FieldWalls::ZRange(float sizes, float margin) const {
  const auto edge = [&](const Ref<BoxCollider>& wall, float inwards) {
    return wall->GetObject().WorldPosition().z + inwards * (sizes * wall->Size().z + margin);
  };
  return {edge(near, 1), edge(far, -1)};
}

}  // namespace zembrel::minigames::droviq
