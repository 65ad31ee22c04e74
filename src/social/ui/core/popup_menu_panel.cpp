/*
 * Opens a small menu at a row's button and answers with the index of the pressed entry.
 * `ShowPopupMenuAsync` gathers the place and pushes the panel, `InputParameter` notes the button's
 * centre, and the first frame moves the box there.
 */
#include "social/ui/core/popup_menu_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/scroller.h"
#include "engine/render/viewport.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(PopupMenuPanel);

void PopupMenuPanel::Describe(Fields<PopupMenuPanel>& f) { f.Base<UIPanel>().Add(FIELD(btns)); }

void PopupMenuPanel::OnCreate() {
  UIPanel::OnCreate();
  SetClosesOnTapBeside(true);
  for (int index = 0; index < std::ssize(btns); ++index) {
    btns[index]->onClick.Subscribe(this, [this, index] {
      returnValue = index;
      Close();
    });
  }
}

void PopupMenuPanel::InputParameter(MenuPlace place) {
  btnPosition = place.button->LocalToWorld(Vec3(place.button->LocalRect().Center(), 0));
  // Reset for each opening, so that closing without a press answers -1.
  returnValue = kNothing;
  opener = std::move(place);
}

void PopupMenuPanel::OnFirstFrame() {
  Box()->SetWorldPosition(btnPosition);
  // Measures the box where it now stands, so the move has to come first.
  KeepOnScreen();
}

void PopupMenuPanel::KeepOnScreen() {
  constexpr float kMargin = 48;
  const Rect box = ScreenRect(*Box());
  const Rect area = InterfaceArea(ScreenSize());
  // With an area from 0 to 1000, a box from 900 to 1020 passes the limit of 952 by 68 and moves by
  // -68.
  const float shift =
      std::max(0.0f, area.min.x + kMargin - box.min.x) - std::max(0.0f, box.Max().x - (area.Max().x - kMargin));
  Box()->SetAnchoredPosition(Box()->AnchoredPosition() + Vec2(shift, 0));
}

Task<int> ShowPopupMenuAsync(std::string panelName, Ref<Object> button) {
  const Ref<Scroller> list = button->GetInParents<Scroller>();
  const MenuPlace place{button, list ? Ref(list->GetObject()) : nullptr};
  return button->GetInParents<ui::UIPanel>()->UiStack()->PushAsync<MenuPlace, int>(std::move(panelName), place, false);
}

}  // namespace zembrel::social
