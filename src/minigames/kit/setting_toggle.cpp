/*
 * Draws one settings switch and flips the value behind it. `Init` sets the icon, redraws and
 * subscribes to the button; each tap then goes through `OnButtonClicked`. The state is not kept
 * here: both drawing and tapping go through the pointer from `Setting()`, which the derived class
 * supplies and which may be null.
 */
#include "minigames/kit/setting_toggle.h"

#include "engine/async/ease.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::minigames {
namespace {

constexpr float kKnobSeconds = 0.3f;

}  // namespace

void SettingToggle::Describe(Fields<SettingToggle>& f) {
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

bool SettingToggle::IsOn() const {
  const bool* setting = Setting();
  return setting && *setting;
}

void SettingToggle::Init() {
  if (iconImage) {
    // The order matches the enum's values, which serve as the index; `at` throws for a type
    // outside the three.
    const std::array icons{soundIconSprite, musicIconSprite, vibrateIconSprite};
    iconImage->SetSprite(icons.at(static_cast<int>(type)));
  }
  SwitchStatus();
  clickWatch = button ? button->onClick.Subscribe([this] { OnButtonClicked(); }) : Subscription();
}

void SettingToggle::SwitchStatus() {
  const bool* setting = Setting();
  if (!setting) return;
  const bool on = *setting;
  if (onImage) onImage->GetObject().SetActive(on);
  if (offImage) offImage->GetObject().SetActive(!on);
  if (toggleImage) {
    SlideKnob(Ref<Object>(&toggleImage->GetObject()), on, kKnobSeconds).SetEase(Ease::OutBack).SetUnscaled();
  }
}

void SettingToggle::OnButtonClicked() {
  bool* setting = Setting();
  if (setting) {
    *setting = !*setting;
    auto& audio = Provided<shell::IAudioManager>();
    // Volumes are only ever set to 0 or 1 here, and a vibration switch sets neither.
    if (type == E_SoundAndMusicType::Sound) audio.SetSfxVolume(*setting ? 1 : 0);
    if (type == E_SoundAndMusicType::Music) audio.SetBgmVolume(*setting ? 1 : 0);
  }
  Click();
  // Redrawing reads the setting again, so it has to come after the flip.
  SwitchStatus();
  if (setting) OnChanged();
}

}  // namespace zembrel::minigames
