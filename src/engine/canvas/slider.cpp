/*
 * Turns a press or drag along a track into a number within a range, and shows it by moving
 * anchors. Pointer input and range changes both end in SetValue, which redraws before it tells
 * listeners.
 */
#include "engine/canvas/slider.h"

#include "engine/canvas/camera.h"

namespace zembrel {

ZEMBREL_COMPONENT(Slider);

void Slider::Describe(Fields<Slider>& f) {
  f.Base<Control>()
      .Add(FIELD(value))
      .Add(FIELD(minValue))
      .Add(FIELD(maxValue))
      .Add(FIELD(wholeNumbers))
      .Add(FIELD(fill))
      .Add(FIELD(handle))
      .Add(FIELD(onValueChanged));
}

void Slider::SetValue(float next) {
  // Clamping comes after rounding, so a bound that is not whole still holds: with a maximum of
  // 2.5, 2.7 rounds to 3 and ends as 2.5.
  next = std::max(minValue, std::min(wholeNumbers ? std::round(next) : next, maxValue));
  const bool changed = std::exchange(value, next) != next;
  Show();
  if (changed) onValueChanged.Emit(next);
}

void Slider::SetRange(float min, float max) {
  minValue = min;
  maxValue = max;
  SetValue(value);
}

void Slider::OnPointerDown(const PointerEvent& event) {
  Control::OnPointerDown(event);
  OnDrag(event);
}

void Slider::OnDrag(const PointerEvent& event) {
  if (!TakesInput()) return;
  const Ref<Object> moving = handle ? handle : fill;
  const Object& track = moving ? *moving->Parent() : GetObject();
  const Rect rect = track.LocalRect();
  // On a track from -150 to 150, a pointer at 75 is a share of 0.75, or 7.5 in a range of 0 to 10.
  SetValue(Lerp(minValue, maxValue, InverseLerp(rect.min.x, rect.Max().x, ScreenToLocal(track, event.position).x)));
}

void Slider::Show() const {
  const float share = InverseLerp(minValue, maxValue, value);
  if (fill) fill->SetAnchors({0, fill->AnchorMin().y}, {share, fill->AnchorMax().y});
  if (handle) handle->SetAnchors({share, handle->AnchorMin().y}, {share, handle->AnchorMax().y});
}

}  // namespace zembrel
