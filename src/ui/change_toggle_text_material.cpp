/*
 * Colours a label and its outline after the state of a toggle among its parents, at creation and
 * on every change.
 */
#include "ui/change_toggle_text_material.h"

#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(ChangeToggleTextMaterial);

void ChangeToggleTextMaterial::Describe(Fields<ChangeToggleTextMaterial>& f) {
  f.Add(FIELD(onMaterial)).Add(FIELD(offMaterial));
}

void ChangeToggleTextMaterial::OnCreate() {
  const Ref<Toggle> toggle = GetObject().GetInParents<Toggle>();
  toggle->onValueChanged.Subscribe(this, [this](bool isOn) { OnToggleValueChanged(isOn); });
  // The subscription reports later changes, so the state at the start is applied by hand.
  OnToggleValueChanged(toggle->IsOn());
}

void ChangeToggleTextMaterial::OnToggleValueChanged(bool isOn) {
  const Ref<Text> label = Get<Text>();
  if (!label) return;
  const Material& material = isOn ? onMaterial : offMaterial;
  // Just these two colours are taken over; the label keeps its own material.
  label->SetColor(material.color);
  label->SetOutlineColor(material.outlineColor);
}

}  // namespace zembrel::ui
