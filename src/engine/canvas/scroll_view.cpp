/*
 * Takes the scroll offset from the content's placement and writes it back as a shift of its
 * anchored position, so no second copy can disagree.
 */
#include "engine/canvas/scroll_view.h"

namespace zembrel {

ZEMBREL_COMPONENT(ScrollView);

// Worked out so that content anchored at the top left has an offset that is exactly its anchored position.
Vec2 ScrollView::ReadOffset() const {
  const Placement& placement = Content()->GetPlacement();
  const Vec2 view = GetViewport()->Size();
  const float left = placement.anchorMin.x * view.x + Content()->OffsetMin().x;
  const float aboveTop = placement.anchoredPosition.y + placement.sizeDelta.y * (1 - placement.pivot.y);
  // In a view 500 high, content 800 high with anchors and pivot at 0.5 and anchored y 100 gives
  // 500 - 250 = 250.
  return {-left, aboveTop - (1 - placement.anchorMax.y) * view.y};
}

void ScrollView::WriteOffset(Vec2 offset) {
  const Vec2 current = ReadOffset();
  // The position at which the offset would be 0. Horizontal offset is negated because scrolling
  // right moves the content left.
  const Vec2 atOrigin = Content()->AnchoredPosition() - Vec2(-current.x, current.y);
  Content()->SetAnchoredPosition(atOrigin + Vec2(-offset.x, offset.y));
}

Tween TweenVerticalNormalizedPosition(const Ref<Scroller>& scroller, float to, float seconds) {
  const auto get = [scroller] { return scroller->VerticalNormalizedPosition(); };
  const auto set = [scroller](float value) { scroller->SetVerticalNormalizedPosition(value); };
  return TweenProperty(scroller, channel::kValue, get, set, to, seconds);
}

}  // namespace zembrel
