#pragma once

#include <string_view>

#include "engine/assets/sprite.h"
#include "engine/async/subscription.h"
#include "engine/async/tween.h"
#include "engine/scene/component.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::minigames {

enum class E_SoundAndMusicType { Sound = 0, Music = 1, Vibrate = 2 };
constexpr std::string_view EnumNames(E_SoundAndMusicType) { return "Sound Music Vibrate"; }

// One switch of a game's settings: sound effects, music or vibration. A tap flips the setting that it stands for,
// sets the host's volume of a sound or music switch, clicks and redraws: the on or off background, and the knob
// sliding to its place. A game says where its settings are kept, where the knob goes, how it clicks and what follows a
// change; a switch whose setting the game does not keep only clicks, and is drawn as its template left it.
//
// Fields: onImage, offImage, toggleImage (the knob), iconImage, nameText, soundIconSprite, musicIconSprite,
// vibrateIconSprite, button, type.
class SettingToggle : public Component {
 public:
  static void Describe(Fields<SettingToggle>& f);

  // Shows the icon of its type and its setting, and listens to its button; again on each showing of the panel.
  void Init();
  // Redraws the switch from its setting.
  virtual void SwitchStatus();
  void OnButtonClicked();
  bool IsOn() const;

 protected:
  // The setting that the switch stands for, or null where the game keeps none.
  virtual bool* Setting() const = 0;
  // Starts the knob's slide to its place for `on`; the switch eases it.
  virtual Tween SlideKnob(const Ref<Object>& knob, bool on, float seconds) = 0;
  virtual void Click() = 0;
  // After a tap has flipped the setting and the switch is redrawn.
  virtual void OnChanged() {}

  E_SoundAndMusicType type = E_SoundAndMusicType::Sound;

 private:
  Ref<Image> onImage, offImage, toggleImage, iconImage;
  Ref<Text> nameText;
  Sprite soundIconSprite, musicIconSprite, vibrateIconSprite;
  Ref<Button> button;
  Subscription clickWatch;
};

}  // namespace zembrel::minigames
