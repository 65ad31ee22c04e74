#pragma once

#include <vector>

#include "engine/canvas/pointer.h"
#include "ui/ui_stack.h"

namespace zembrel::social {

// Where a menu opens: at a row's button, inside the rectangle of the list around it.
struct MenuPlace {
  Ref<Object> button;
  Ref<Object> frame;
};

// The small menu beside a row. It answers the index of the pressed button, or -1 after a tap outside. The panel's
// first child is the box that is moved. Field: btns.
//
// "ViewProfilePanel" and "ViewTeamPanel" have one button; "KickAndProfilePanel" has 0 for kick and 1 for profile.
class PopupMenuPanel : public ui::UIPanel,
                       public ui::IParameterReceiver<MenuPlace>,
                       public ui::IReturnValueProvider<int>,
                       public IClickHandler {
 public:
  using Input = MenuPlace;

  static constexpr int kNothing = -1;

  static void Describe(Fields<PopupMenuPanel>& f);

  void InputParameter(MenuPlace place) override;
  int GetReturnValue() const override { return returnValue; }
  void OnPointerClick(const PointerEvent&) override { Close(); }

  const Ref<Object>& ViewBtnPos() const { return opener.button; }
  const Ref<Object>& ViewFrame() const { return opener.frame; }
  Vec3 BtnPosition() const { return btnPosition; }
  Ref<Object> Box() const { return GetObject().Child(0); }
  // Moves the box sideways as far as it takes to be whole on the screen.
  void KeepOnScreen();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  std::vector<Ref<Button>> btns;

  MenuPlace opener;
  Vec3 btnPosition{0};
  int returnValue = kNothing;
};

// Opens that menu at `button`, on the stack of the panel that it is part of, and gives the answer.
Task<int> ShowPopupMenuAsync(std::string panelName, Ref<Object> button);

}  // namespace zembrel::social
