#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"

namespace zembrel::shell {

inline constexpr auto kDefaultTheme = "Default";

// One look of the line-clear effects.
struct VFXSelectionData {
  static void Describe(Fields<VFXSelectionData>& f);

  std::string vfxName;  // As stored in the player's record; also its text key.
  Sprite iconSprite;
  Sprite previewSprite;
  int unlockedDays = 0;  // Login days needed.
};

// The themes in display order. A field of this type is written "template:VFXThemes".
class VFXSelectSO : public Component {
 public:
  static void Describe(Fields<VFXSelectSO>& f);

  // Throws KeyNotFound for an unknown theme.
  Sprite GetVFXIcon(std::string_view vfxName) const;
  // The theme that a stored name stands for: the default for an empty name or one that is not in the list.
  std::string InUse(std::string_view storedName) const;

  std::vector<VFXSelectionData> vfxIcons;
};

namespace VFXSO {

// The effect template of that name ("EliminateRow_Bubble"), to copy; empty if there is none.
Ref<Object> GetVFX(std::string_view vfxName);

}  // namespace VFXSO
}  // namespace zembrel::shell
