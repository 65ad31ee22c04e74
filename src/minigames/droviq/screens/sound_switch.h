#pragma once

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

enum class E_SoundAndMusicType { Sound = 0, Music = 1, Vibrate = 2 };
constexpr std::string_view EnumNames(E_SoundAndMusicType) { return "Sound Music Vibrate"; }

// One switch of the game's settings: sound effects, music or vibration. A tap flips the setting, sets the volume it
// stands for, clicks, and saves.
//
// Fields: onImage, offImage, toggleImage (the knob), iconImage, nameText, soundIconSprite, musicIconSprite,
// vibrateIconSprite, button, type.
class MusicAndSoundToggleItem : public Component {
 public:
  static void Describe(Fields<MusicAndSoundToggleItem>& f);

  void Init();
  // Redraws the switch from its setting.
  virtual void SwitchStatus();
  bool IsOn() const;

  // The knob's two places.
  static constexpr float kKnobOnX = 287;
  static constexpr float kKnobOffX = 157;

 private:
  void OnButtonClicked();
  bool& Setting() const;

  Ref<Image> onImage, offImage, toggleImage, iconImage;
  Ref<Text> nameText;
  Sprite soundIconSprite, musicIconSprite, vibrateIconSprite;
  Ref<Button> button;
  E_SoundAndMusicType type = E_SoundAndMusicType::Sound;
  Subscription clickWatch;
};

}  // namespace zembrel::minigames::droviq
