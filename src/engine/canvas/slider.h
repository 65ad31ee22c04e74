#pragma once

#include "engine/canvas/control.h"
#include "engine/scene/event.h"

namespace zembrel {

// A number shown, and set, from left to right. For a progress bar, switch the component's `interactable` off and give
// it a white `disabledTint`.
//
// Fields, with those of Control:
//   value, minValue (0), maxValue (1), wholeNumbers (false)
//   fill    an object whose anchors are made to span that share of its parent's width
//   handle  an object that is anchored at that share of its parent's width
//   onValueChanged
class Slider : public Control, public IDragHandler {
 public:
  Slider() { dip = 0; }
  static void Describe(Fields<Slider>& f);

  float Value() const { return value; }
  // Keeps it in range, and raises `onValueChanged` if that is a change.
  void SetValue(float next);
  void SetRange(float min, float max);

  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;

  Event<float> onValueChanged;

 private:
  void OnCreate() override { Show(); }
  void Show() const;

  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Ref<Object> fill;
  Ref<Object> handle;
};

}  // namespace zembrel
