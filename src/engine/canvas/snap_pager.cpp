/*
 * Turns a free horizontal scroll into whole pages. The chosen page is the one lasting state;
 * offsets are worked out from it, the viewport's width and the number of active children.
 * GoToScreen starts a glide to a page, and Settle, run each late update, sizes the pages and holds
 * the content in place whenever no drag or glide is moving it.
 */
#include "engine/canvas/snap_pager.h"

namespace zembrel {
namespace {

// A drag turns the page when it has gone this share of the way, counting where its speed would soon take it.
constexpr float kTurnShare = 0.2f;
constexpr float kLookAheadSeconds = 0.15f;

}  // namespace

ZEMBREL_COMPONENT(SnapPager);

void SnapPager::Describe(Fields<SnapPager>& f) {
  f.Add(FIELD(startingScreen)).Add(FIELD(turnSeconds)).Add(FIELD(fromTheRight));
}

void SnapPager::GoToScreen(int index) {
  if (index < 0 || index >= PageCount()) return;
  const bool changed = index != CurrentPage();
  page = index;
  // Computed when asked, not captured as a number, so the glide still ends on the page if the
  // viewport is resized or pages come and go meanwhile.
  const auto target = [self = Ref(this)] { return self->PageOffset(); };
  if (IsRunning()) Get<ScrollView>()->Glide(target, turnSeconds, Ease::OutCubic, true);
  if (changed) onPageChanged.Emit(index);
}

void SnapPager::OnEndDrag(const PointerEvent& event) {
  if (!std::exchange(dragging, false) || PageCount() == 0) return;
  ScrollView& view = *Get<ScrollView>();
  // With pages 1000 wide and page 1 showing, an offset of 1150 and a speed of 400 give 1150 + 60 -
  // 1000 = 210. That passes the 200 needed to turn. However fast the drag, it turns one page at
  // most.
  const float heading = view.Offset().x + view.Velocity().x * kLookAheadSeconds - PageOffset().x;
  const int turn = std::abs(heading) < kTurnShare * PageWidth() ? 0 : static_cast<int>(glm::sign(heading));
  // A slot is its own page's index when counted from the other end.
  GoToScreen(Slot(std::clamp(Slot(CurrentPage()) + turn, 0, PageCount() - 1)));
}

void SnapPager::SetFromTheRight(bool value) {
  if (value == fromTheRight) return;
  fromTheRight = value;
  Get<ScrollView>()->StopMovement();
  Settle();
}

void SnapPager::OnCreate() {
  ScrollView& view = *Get<ScrollView>();
  view.SetHorizontal(true);
  view.SetVertical(false);
  view.SetWheelStep(0);
}

void SnapPager::OnLateUpdate() {
  // The current page may have been removed or switched off. With no pages at all the choice is
  // kept for when they return.
  if (PageCount() > 0 && CurrentPage() >= PageCount()) GoToScreen(PageCount() - 1);
  Settle();
}

std::vector<Object*> SnapPager::Pages() const {
  std::vector<Object*> pages;
  for (const auto& child : Get<ScrollView>()->Content()->ChildSpan()) {
    if (child->IsActive()) pages.push_back(child.get());
  }
  return pages;
}

float SnapPager::PageWidth() const { return Get<ScrollView>()->GetViewport()->Size().x; }

void SnapPager::Settle() {
  ScrollView& view = *Get<ScrollView>();
  const float width = PageWidth();
  const auto place = [](Object& object, float left, float length) {
    object.SetAnchors({0, 0}, {0, 1});
    object.SetOffsets({left, 0}, {left + length, 0});
  };
  const std::vector<Object*> pages = Pages();
  for (int i = 0; i < std::ssize(pages); ++i) place(*pages[i], static_cast<float>(Slot(i)) * width, width);
  const float total = static_cast<float>(pages.size()) * width;
  const bool moving = view.IsDragging() || view.IsGliding();
  if (!moving) view.StopMovement();
  // A new total width is applied even during a drag or glide, since the scroll range depends on
  // it; otherwise a moving view is left where it is.
  if (!moving || view.Content()->Size().x != total) place(*view.Content(), -PageOffset().x, total);
}

}  // namespace zembrel
