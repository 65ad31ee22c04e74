/*
 * Carries out a click in a fixed order: input check, sound request, subclass hook, subscribers.
 */
#include "engine/canvas/button.h"

#include "engine/core/shared.h"

namespace zembrel {

ZEMBREL_COMPONENT(Button);

void Button::Describe(Fields<Button>& f) {
  f.Base<Control>().Add(FIELD(onClick)).Add(FIELD(sound));
  f.Method("Click", &Button::Click);
}

void Button::Click() {
  if (!TakesInput()) return;
  if (!sound.empty()) Shared<ButtonSounds>().requested.Emit(sound);
  OnClicked();
  // OnClicked may have destroyed the button.
  if (!IsDestroyed()) onClick.Emit();
}

}  // namespace zembrel
