#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace zembrel {
class SnapPager;
class Toggle;
}  // namespace zembrel

namespace zembrel::screens {

// The home screen's menu bar: it turns the pager and follows it. The button of the shown page is wider than the others.
//
// Fields: menuButtons (toggles in page order, each with a LayoutElement), lines (separators; one named "1_2" is hidden
// while page 1 or 2 is shown).
class HomeMenuButtonController : public Component {
 public:
  static void Describe(Fields<HomeMenuButtonController>& f);

  void Init(const Ref<SnapPager>& pager);

 private:
  void OnSelectionChanged(int index);
  void HideLines(int index);

  std::vector<Ref<Toggle>> menuButtons;
  std::vector<Ref<Object>> lines;

  Subscriptions listeners;
};

}  // namespace zembrel::screens
