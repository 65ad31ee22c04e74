#pragma once

#include "engine/scene/component.h"

namespace zembrel::ui {

// Dresses the label on its object by the state of the toggle on or above it.
//
//   <ChangeToggleTextMaterial>
//     <onMaterial color="#5a3200"/>  <offMaterial color="#fff" outlineColor="#2a1a5e"/>
//   </ChangeToggleTextMaterial>
class ChangeToggleTextMaterial : public Component {
 public:
  struct Material {
    static void Describe(Fields<Material>& f) { f.Add(FIELD(color)).Add(FIELD(outlineColor)); }

    Color color;
    Color outlineColor = Color::Clear();
  };

  static void Describe(Fields<ChangeToggleTextMaterial>& f);

  void OnToggleValueChanged(bool isOn);

 private:
  void OnCreate() override;

  Material onMaterial;
  Material offMaterial;
};

}  // namespace zembrel::ui
