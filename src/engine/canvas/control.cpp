/*
 * Keeps the pressed and interactable state of a control, and derives from it whether input is
 * taken and which tint is drawn.
 */
#include "engine/canvas/control.h"

#include "engine/canvas/canvas_group.h"
#include "engine/scene/world.h"

namespace zembrel {

void Control::Describe(Fields<Control>& f) {
  f.Add(FIELD(interactable)).Add(FIELD(dip)).Add(FIELD(pressedTint)).Add(FIELD(disabledTint));
}

void Control::SetInteractable(bool value) {
  if (std::exchange(interactable, value) == value) return;
  // A control switched off while held must not come back pressed. The touch below covers both
  // changes.
  pressed = false;
  World::Touch();
}

bool Control::TakesInput() const { return IsRunning() && interactable && CanvasGroup::AllowsInteraction(GetObject()); }

Color Control::DrawnTint() const {
  if (!interactable) return disabledTint;
  return pressed ? pressedTint : Color::White();
}

void Control::SetPressed(bool value) {
  if (std::exchange(pressed, value) != value) World::Touch();
}

}  // namespace zembrel
