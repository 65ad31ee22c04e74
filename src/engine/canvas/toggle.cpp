/*
 * Keeps a two-state button and, within a group, at most one toggle on by switching off the
 * previous one. The group remembers the last toggle switched on, even after that one goes off, so
 * Selected also checks its state.
 */
#include "engine/canvas/toggle.h"

namespace zembrel {

ZEMBREL_COMPONENT(ToggleGroup);
ZEMBREL_COMPONENT(Toggle);

Ref<Toggle> ToggleGroup::Selected() const { return lastOn && lastOn->IsOn() ? lastOn : nullptr; }

void Toggle::Describe(Fields<Toggle>& f) {
  f.Base<Button>()
      .Add(FIELD(isOn))
      .Add(FIELD(onObjects))
      .Add(FIELD(offObjects))
      .Add(FIELD(group))
      .Add(FIELD(targetGraphic))
      .Add(FIELD(onValueChanged));
}

Ref<ToggleGroup> Toggle::Group() const { return group ? group : GetObject().GetInParents<ToggleGroup>(); }

void Toggle::OnCreate() {
  if (const Ref<ToggleGroup> own = Group(); own && isOn) {
    // A copy of the selected toggle does not take the selection.
    if (!own->Selected()) own->lastOn = this;
    // Where another toggle already holds the selection, this one starts off, and no event is
    // raised.
    isOn = own->lastOn == this;
  }
  Show();
}

void Toggle::OnClicked() {
  const Ref<ToggleGroup> own = Group();
  // Clicking the selected toggle of a group does nothing unless the group allows none to be on.
  if (!isOn || !own || own->allowSwitchOff) SetIsOn(!isOn);
}

void Toggle::Change(bool value, bool notify) {
  const bool changed = std::exchange(isOn, value) != value;
  if (const Ref<ToggleGroup> own = Group(); own && value) {
    // The group is updated before the previous toggle goes off, so its listeners already find this
    // one selected.
    const Ref<Toggle> previous = std::exchange(own->lastOn, this);
    if (previous && previous != this) previous->Change(false, notify);
  }
  // The other toggle's listeners may have changed this one again.
  if (!changed || IsDestroyed() || isOn != value) return;
  Show();
  if (notify) onValueChanged.Emit(value);
}

void Toggle::Show() const {
  // Hiding comes first, so an object in both lists ends up active.
  for (const Ref<Object>& object : isOn ? offObjects : onObjects) {
    if (object) object->SetActive(false);
  }
  for (const Ref<Object>& object : isOn ? onObjects : offObjects) {
    if (object) object->SetActive(true);
  }
}

}  // namespace zembrel
