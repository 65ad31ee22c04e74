#pragma once

#include "minigames/kit/setting_toggle.h"

namespace zembrel::minigames::droviq {

// One switch of the game's settings, kept in the game's own data: sound effects, music or vibration. A tap also saves
// the data.
class MusicAndSoundToggleItem : public SettingToggle {
 public:
  // The knob's two places, in a row that runs from the left; a row turned round for a language read from the right
  // puts them on the other side of its middle.
  static constexpr float kKnobOnX = 287;
  static constexpr float kKnobOffX = 157;

 private:
  bool* Setting() const override;
  Tween SlideKnob(const Ref<Object>& knob, bool on, float seconds) override;
  void Click() override;
  void OnChanged() override;
};

}  // namespace zembrel::minigames::droviq
