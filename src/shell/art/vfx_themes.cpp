/*
 * Answers questions about the line-clear themes listed in the data, and finds effect templates by
 * name. A name from a player's record should pass through InUse before GetVFXIcon, which throws
 * for a name that is not listed.
 */
#include "shell/art/vfx_themes.h"

#include "engine/assets/assets.h"
#include "engine/core/shared.h"
#include "engine/scene/templates.h"

namespace zembrel::shell {

ZEMBREL_COMPONENT(VFXSelectSO);

void VFXSelectionData::Describe(Fields<VFXSelectionData>& f) {
  f.Add(FIELD(vfxName));
  f.Add(FIELD(iconSprite));
  f.Add(FIELD(previewSprite));
  f.Add(FIELD(unlockedDays));
}

void VFXSelectSO::Describe(Fields<VFXSelectSO>& f) { f.Add(FIELD(vfxIcons)); }

Sprite VFXSelectSO::GetVFXIcon(std::string_view vfxName) const {
  const auto theme = std::ranges::find(vfxIcons, vfxName, &VFXSelectionData::vfxName);
  if (theme == vfxIcons.end()) throw KeyNotFound("VFX not found");
  return theme->iconSprite;
}

std::string VFXSelectSO::InUse(std::string_view storedName) const {
  const bool isKnown = std::ranges::count(vfxIcons, storedName, &VFXSelectionData::vfxName) > 0;
  // The default is not looked up, so the list must contain it for GetVFXIcon to accept this
  // answer.
  return isKnown ? std::string(storedName) : kDefaultTheme;
}

Ref<Object> VFXSO::GetVFX(std::string_view vfxName) {
  auto& templates = Shared<Templates>();
  // This is the shared prototype itself, so changing it would change later copies.
  return templates.Has(vfxName) ? templates.Prototype(vfxName) : nullptr;
}

}  // namespace zembrel::shell
