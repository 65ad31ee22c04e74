#include "minigames/droviq/screens/sound_switch.h"

#include "engine/async/ease.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kKnobSeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(MusicAndSoundToggleItem);

void MusicAndSoundToggleItem::Describe(Fields<MusicAndSoundToggleItem>& f) {
  f.Add(FIELD(onImage))
      .Add(FIELD(offImage))
      .Add(FIELD(toggleImage))
      .Add(FIELD(iconImage))
      .Add(FIELD(nameText))
      .Add(FIELD(soundIconSprite))
      .Add(FIELD(musicIconSprite))
      .Add(FIELD(vibrateIconSprite))
      .Add(FIELD(button))
      .Add(FIELD(type));
}

bool& MusicAndSoundToggleItem::Setting() const {
  GameData_Droviq& data = Service<GameDataManager_Droviq>()->GameData;
  switch (type) {
    case E_SoundAndMusicType::Music: return data.bgm;
    case E_SoundAndMusicType::Vibrate: return data.vibrate;
    case E_SoundAndMusicType::Sound: break;
  }
  return data.sfx;
}

bool MusicAndSoundToggleItem::IsOn() const { return Setting(); }

void MusicAndSoundToggleItem::Init() {
  const std::array icons{soundIconSprite, musicIconSprite, vibrateIconSprite};
  iconImage->SetSprite(icons.at(static_cast<int>(type)));
  SwitchStatus();
  clickWatch = button->onClick.Subscribe([this] { OnButtonClicked(); });
}

void MusicAndSoundToggleItem::SwitchStatus() {
  const bool on = Setting();
  onImage->GetObject().SetActive(on);
  offImage->GetObject().SetActive(!on);
  // Only across: the knob keeps its height in the row, wherever the row's pivot lies.
  const Ref<Object> knob = &toggleImage->GetObject();
  Vec3 to = knob->LocalPosition();
  to.x = on ? kKnobOnX : kKnobOffX;
  TweenLocalPosition(knob, to, kKnobSeconds).SetEase(Ease::OutBack).SetUnscaled();
}

void MusicAndSoundToggleItem::OnButtonClicked() {
  bool& setting = Setting();
  setting = !setting;
  if (type == E_SoundAndMusicType::Sound) Screens::Audio().SetSfxVolume(setting ? 1 : 0);
  if (type == E_SoundAndMusicType::Music) Screens::Audio().SetBgmVolume(setting ? 1 : 0);
  Screens::PlaySfx("IntoGame");
  SwitchStatus();
  Service<GameDataManager_Droviq>()->AsyncSave().Forget();
}

}  // namespace zembrel::minigames::droviq
