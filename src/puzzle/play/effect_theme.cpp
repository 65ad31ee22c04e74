/*
 * Keeps the theme name and its icon in step with the player's choice, first from the data cache
 * and then from each reported change. Active may override the name without losing the choice.
 */
#include "puzzle/play/effect_theme.h"

#include "puzzle/play/play_services.h"
#include "shell/cloud/data_cache.h"
#include "shell/cloud/player_db.h"
#include "social/backend/readers.h"

namespace zembrel::puzzle {

ZEMBREL_COMPONENT(EffectTheme);

void EffectTheme::Describe(Fields<EffectTheme>& f) { f.Add(FIELD(vfxSelectSo)).Add(FIELD(icon)); }

// Stricter than Active: a configuration value of 2 would hide the choice, yet lines would still
// clear in the chosen theme.
bool EffectTheme::CanBeChosen() { return Dao().customizeVFX == 1 && !Shared<TempRuntimeDate>().isAdventure; }

const std::string& EffectTheme::Active() const {
  static const std::string kDefault = shell::kDefaultTheme;
  return Dao().customizeVFX == 0 || Shared<TempRuntimeDate>().isAdventure ? kDefault : vfxPostfix;
}

void EffectTheme::OnCreate() {
  Choose(Provided<shell::DataCache>().usedMatchVFX);
  social::OnStrValueChangedAsObservable(shell::PlayerDB::UsedMatchVFX())
      .Subscribe(this, [this](const std::string& name) { Choose(name); });
}

void EffectTheme::Choose(const std::string& name) {
  vfxPostfix = vfxSelectSo->InUse(name);
  icon->SetSprite(vfxSelectSo->GetVFXIcon(vfxPostfix));
}

}  // namespace zembrel::puzzle
