#pragma once

#include "engine/canvas/button.h"
#include "engine/canvas/scroller.h"

namespace zembrel::ui {

// Buttons that jump to either end of a list. They show while it moves, away from its top.
//
// Fields: topButton, bottomButton, scrollView (plain or recycling), contentRollSpeed (seconds for a jump, 0.6).
class ScrollViewPortal : public Component {
 public:
  static void Describe(Fields<ScrollViewPortal>& f);

  void OnTopButtonClicked();
  void OnBottomButtonClicked();

 private:
  void OnFirstFrame() override;
  void OnUpdate() override;

  Ref<Button> topButton;
  Ref<Button> bottomButton;
  Ref<Scroller> scrollView;
  float contentRollSpeed = 0.6f;

  float lastFrameContentY = 0;
  float nonMoveTime = 0;
};

}  // namespace zembrel::ui
