#pragma once

#include "minigames/kit/setting_toggle.h"
#include "minigames/pavlune/screens/city_panels.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::pavlune {

using minigames::E_SoundAndMusicType;

// A switch of the host's sound or music, kept in the host's save record; a vibration switch only clicks.
class MusicAndSoundToggleItem : public minigames::SettingToggle {
 public:
  // The knob's place from the middle of its track.
  static constexpr float kKnobOn = 78;
  static constexpr float kKnobOff = -78;

 private:
  bool* Setting() const override;
  Tween SlideKnob(const Ref<Object>& knob, bool on, float seconds) override;
  void Click() override;
};

// The three switches, themed after the last level started; from the home screen.
class SettingPanel_Pavlune : public CityPanel {
 public:
  static void Describe(Fields<SettingPanel_Pavlune>& f);

  void OnCloseButtonClicked() { CloseOnce(); }

 protected:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  virtual void WireButtons();

  Ref<Button> closeBtn;
  Ref<MusicAndSoundToggleItem> musicBtn;
  Ref<MusicAndSoundToggleItem> soundBtn;
  Ref<MusicAndSoundToggleItem> vibrateBtn;
  Ref<Image> bannerImage;
  Ref<Image> panelBackgroundImage;
  Ref<Text> titleText;
  Ref<Text> text1;
  Ref<Text> text2;
};

// The same switches while a level is paused, with resume and quit; every way out resumes the level or quits it.
class PausePanel_Pavlune : public SettingPanel_Pavlune {
 public:
  static void Describe(Fields<PausePanel_Pavlune>& f);

  void OnResumeButtonClicked();
  void OnCloseButtonClicked();
  void OnQuitButtonClicked();

 private:
  void WireButtons() override;
  void Leave(const std::string& sound);

  Ref<Button> resumeBtn;
  Ref<Button> quitBtn;
};

// A plain panel that templates may use.
class QuitLevelPanel_Pavlune : public ui::UIPanel {
 public:
  static void Describe(Fields<QuitLevelPanel_Pavlune>& f) { f.Base<ui::UIPanel>(); }
};

}  // namespace zembrel::pavlune
