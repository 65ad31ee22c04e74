#pragma once

#include "engine/canvas/image.h"
#include "engine/scene/scene.h"
#include "shell/art/vfx_themes.h"

namespace zembrel::puzzle {

// Follows the line-clear theme that the player has chosen, and shows its icon.
class EffectTheme : public Component {
 public:
  static void Describe(Fields<EffectTheme>& f);

  // Whether the play screen offers the choice: in classic games, while remote configuration allows it.
  static bool CanBeChosen();
  // The theme that lines clear in: the chosen one, but the default in daily levels and while remote configuration turns
  // themes off (0).
  const std::string& Active() const;

 private:
  void OnCreate() override;
  // A name that is not in the list means the default.
  void Choose(const std::string& name);

  Ref<shell::VFXSelectSO> vfxSelectSo;
  Ref<Image> icon;
  std::string vfxPostfix = shell::kDefaultTheme;
};

}  // namespace zembrel::puzzle
