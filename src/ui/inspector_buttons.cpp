/*
 * Builds a button for each marked method of the target by cloning the prototype, and calls the
 * method by name when tapped.
 */
#include "ui/inspector_buttons.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(InspectorButtons);

void InspectorButtons::Describe(Fields<InspectorButtons>& f) { f.Add(FIELD(target)).Add(FIELD(prototype)); }

void InspectorButtons::OnCreate() {
  if (!target || !prototype) return;
  for (const MethodInfo& method : target->Type().methods) {
    if (!method.button) continue;
    const Ref<Object> control = prototype->Clone(&GetObject());
    control->SetName(method.button->Name());
    if (const Ref<Text> label = control->GetInChildren<Text>(Inactive::Include)) label->SetText(method.button->Name());
    if (const Ref<Button> button = control->Get<Button>()) {
      // The name is copied into the handler, and the target is tested again because it may be gone
      // by the time of a tap.
      button->onClick.Subscribe(this, [this, name = method.name] {
        if (target) target->Invoke(name);
      });
    }
    control->SetActive(true);
  }
}

}  // namespace zembrel::ui
