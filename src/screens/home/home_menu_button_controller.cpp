/*
 * Links taps on the menu bar to the pager, and the pager's page to the bar's look. A tap only asks
 * the pager to move; widths, toggles and lines follow from the page that the pager reports, so a
 * swipe and a tap end in the same state.
 */
#include "screens/home/home_menu_button_controller.h"

#include "engine/canvas/snap_pager.h"
#include "engine/canvas/toggle.h"
#include "engine/core/unicode.h"

namespace zembrel::screens {
namespace {

constexpr float kSelectedExtraWidth = 100;

}  // namespace

ZEMBREL_COMPONENT(HomeMenuButtonController);

void HomeMenuButtonController::Describe(Fields<HomeMenuButtonController>& f) {
  f.Add(FIELD(menuButtons)).Add(FIELD(lines));
}

void HomeMenuButtonController::Init(const Ref<SnapPager>& pager) {
  // Init can run more than once; without this a tap would be handled once for every run.
  listeners.Clear();
  for (int page = 0; page < std::ssize(menuButtons); ++page) {
    listeners.Add(menuButtons[page]->onClick.Subscribe([pager, page] { pager->GoToScreen(page); }));
  }
  listeners.Add(pager->onPageChanged.Subscribe([this](int page) { OnSelectionChanged(page); }));
  // The page already shown needs its look now, without waiting for a change.
  OnSelectionChanged(pager->CurrentPage());
}

void HomeMenuButtonController::OnSelectionChanged(int index) {
  // With a bar 1000 wide and 4 buttons, (1000 - 100) / 4 gives 225 to each and 325 to the shown
  // one, which fills the bar exactly.
  const float narrow = (GetObject().Size().x - kSelectedExtraWidth) / static_cast<float>(menuButtons.size());
  for (int page = 0; page < std::ssize(menuButtons); ++page) {
    menuButtons[page]->Get<LayoutElement>()->SetPreferredWidth(page == index ? narrow + kSelectedExtraWidth : narrow);
  }
  menuButtons.at(index)->SetIsOn(true);
  HideLines(index);
}

void HomeMenuButtonController::HideLines(int index) {
  for (const Ref<Object>& line : lines) {
    // Whole parts of the name are compared, so a line named "1_12" stays visible on page 2.
    line->SetActive(std::ranges::count(Split(line->Name(), "_"), std::to_string(index)) == 0);
  }
}

}  // namespace zembrel::screens
