/*
 * Ties a settings switch to one flag in the game's data, picked by the switch's type, and gives it
 * a knob movement, a tap sound and a save that nothing here waits for.
 */
#include "minigames/droviq/screens/sound_switch.h"

#include "engine/scene/object_tweens.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "services/localization/rtl_mirror.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(MusicAndSoundToggleItem);

bool* MusicAndSoundToggleItem::Setting() const {
  GameData_Droviq& data = Service<GameDataManager_Droviq>()->GameData;
  switch (type) {
    case E_SoundAndMusicType::Music: return &data.bgm;
    case E_SoundAndMusicType::Vibrate: return &data.vibrate;
    case E_SoundAndMusicType::Sound: break;
  }
  // Sound ends here, as would a value outside the enum, so the result is never null.
  return &data.sfx;
}

// Only across: the knob keeps its height in the row, wherever the row's pivot lies.
Tween MusicAndSoundToggleItem::SlideKnob(const Ref<Object>& knob, bool on, float seconds) {
  Vec3 to = knob->LocalPosition();
  const Ref<services::RtlMirror> row = knob->Parent() ? knob->Parent()->Get<services::RtlMirror>() : nullptr;
  // A row without a mirror counts as unmirrored; in a mirrored one, on is -287 and off is -157.
  to.x = (on ? kKnobOnX : kKnobOffX) * (row && row->IsMirrored() ? -1 : 1);
  return TweenLocalPosition(knob, to, seconds);
}

void MusicAndSoundToggleItem::Click() { Screens::PlaySfx("IntoGame"); }

void MusicAndSoundToggleItem::OnChanged() { Service<GameDataManager_Droviq>()->AsyncSave().Forget(); }

}  // namespace zembrel::minigames::droviq
