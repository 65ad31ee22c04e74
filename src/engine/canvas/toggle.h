#pragma once

#include <vector>

#include "engine/canvas/button.h"
#include "engine/canvas/graphic.h"

namespace zembrel {

class Toggle;

// Keeps at most one of its toggles on, hidden ones included. The one that goes off says so first.
//
// Fields: allowSwitchOff (false: a tap on the toggle that is on leaves it on).
class ToggleGroup : public Component {
 public:
  static void Describe(Fields<ToggleGroup>& f) { f.Add(FIELD(allowSwitchOff)); }

  // Empty if none is on.
  Ref<Toggle> Selected() const;

 private:
  friend class Toggle;

  bool allowSwitchOff = false;
  Ref<Toggle> lastOn;
};

// A button that is on or off. `onClick` reports every tap, `onValueChanged` every change.
//
// Fields, with those of Button:
//   isOn                   false
//   onObjects, offObjects  shown only while it is on, or off
//   group                  the nearest ToggleGroup above it, unless set
//   targetGraphic          its background, for code that dresses it; the graphic on its own object, unless set
//   onValueChanged
class Toggle : public Button {
 public:
  static void Describe(Fields<Toggle>& f);

  bool IsOn() const { return isOn; }
  // Raises `onValueChanged` if that is a change.
  void SetIsOn(bool value) { Change(value, true); }
  void SetIsOnSilently(bool value) { Change(value, false); }
  Ref<ToggleGroup> Group() const;
  Ref<Graphic> TargetGraphic() const { return targetGraphic ? targetGraphic : Get<Graphic>(); }

  Event<bool> onValueChanged;

 protected:
  void OnCreate() override;
  void OnClicked() override;

 private:
  void Change(bool value, bool notify);
  void Show() const;

  bool isOn = false;
  std::vector<Ref<Object>> onObjects;
  std::vector<Ref<Object>> offObjects;
  Ref<ToggleGroup> group;
  Ref<Graphic> targetGraphic;
};

}  // namespace zembrel
