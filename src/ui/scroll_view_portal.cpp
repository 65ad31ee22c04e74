/*
 * Glides a list to its top or bottom on a tap, and decides every frame from the scroll offset
 * whether the two buttons show.
 */
#include "ui/scroll_view_portal.h"

#include "engine/async/scheduler.h"

namespace zembrel::ui {
namespace {

constexpr float kNearTop = 20;
constexpr float kHideAfterSeconds = 2;

}  // namespace

ZEMBREL_COMPONENT(ScrollViewPortal);

void ScrollViewPortal::Describe(Fields<ScrollViewPortal>& f) {
  f.Add(FIELD(topButton)).Add(FIELD(bottomButton)).Add(FIELD(scrollView)).Add(FIELD(contentRollSpeed));
}

void ScrollViewPortal::OnTopButtonClicked() {
  scrollView->Glide([] { return Vec2(0); }, contentRollSpeed);
}

void ScrollViewPortal::OnBottomButtonClicked() {
  // The end is given as a function, so the range is read when the glide asks for it.
  scrollView->Glide([view = scrollView] { return Vec2(0, view->Range().y); }, contentRollSpeed);
}

void ScrollViewPortal::OnFirstFrame() {
  topButton->onClick.Subscribe(this, [this] { OnTopButtonClicked(); });
  bottomButton->onClick.Subscribe(this, [this] { OnBottomButtonClicked(); });
}

void ScrollViewPortal::OnUpdate() {
  const float y = scrollView->Offset().y;
  // The exchange stores this frame's offset and yields the last one; a changed offset restarts the
  // still time at 0.
  nonMoveTime = std::exchange(lastFrameContentY, y) == y ? nonMoveTime + Time::Delta() : 0;
  const bool show = y > kNearTop && nonMoveTime < kHideAfterSeconds;
  for (const Ref<Button>& button : {topButton, bottomButton}) {
    // Reordered only on appearing, not on every frame shown.
    if (show && !button->GetObject().IsActive()) button->GetObject().SetAsLastSibling();
    button->GetObject().SetActive(show);
  }
}

}  // namespace zembrel::ui
