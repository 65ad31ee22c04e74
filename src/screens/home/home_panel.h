#pragma once

#include "ui/ui_panel.h"

namespace zembrel {
class SnapPager;
}

namespace zembrel::screens {

class HomeMenuButtonController;

// The bottom of the panel stack: a pager over a menu bar. Its template says what the pages hold.
class HomePanel : public ui::UIPanel {
 public:
  static void Describe(Fields<HomePanel>& f);

 private:
  void OnCreate() override;
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnEnterForeground(Ref<UIPanel> popPanel, CancellationToken token) override;

  Ref<SnapPager> horizontalScrollSnap;
  Ref<HomeMenuButtonController> homeMenuButtonController;
};

}  // namespace zembrel::screens
