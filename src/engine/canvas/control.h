#pragma once

#include "engine/canvas/pointer.h"
#include "engine/scene/component.h"

namespace zembrel {

// The base of buttons, toggles and sliders. Its object, with everything below, dips while pressed and is dimmed while
// not interactable. Both change only the drawing, so they disturb no tween, layout or hit area.
//
// Fields: interactable (true; when false it still stops the pointer), dip (6 screen units), pressedTint, disabledTint.
class Control : public Component, public IPressHandler {
 public:
  static void Describe(Fields<Control>& f);

  bool Interactable() const { return interactable; }
  void SetInteractable(bool value);
  // Running and interactable, and not inside a canvas group that forbids input.
  bool TakesInput() const;
  bool IsPressed() const { return pressed; }

  // What the canvas applies to the graphics on and below the object.
  float DrawnDip() const { return pressed ? dip : 0; }
  Color DrawnTint() const;

  void OnPointerDown(const PointerEvent& event) override { SetPressed(TakesInput()); }
  void OnPointerUp(const PointerEvent& event) override { SetPressed(false); }

 protected:
  void OnDisable() override { SetPressed(false); }

  float dip = 6;

 private:
  void SetPressed(bool value);

  bool interactable = true;
  Color pressedTint{0.88f, 0.88f, 0.88f, 1};
  Color disabledTint{0.66f, 0.66f, 0.7f, 0.75f};
  bool pressed = false;
};

}  // namespace zembrel
