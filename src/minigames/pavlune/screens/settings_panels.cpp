/*
 * Runs the settings panel and the pause panel that builds on it, together with their switches.
 * Entering is shared: the switches are initialised, the buttons wired through a virtual step, and
 * the theme of the play's difficulty applied. The panels differ in how they are left: the settings
 * panel just closes, while the pause panel also resumes the level or quits it.
 */
#include "minigames/pavlune/screens/settings_panels.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/screens/continue_offers.h"
#include "services/localization/rtl_mirror.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(MusicAndSoundToggleItem);
ZEMBREL_COMPONENT(SettingPanel_Pavlune);
ZEMBREL_COMPONENT(PausePanel_Pavlune);
ZEMBREL_COMPONENT(QuitLevelPanel_Pavlune);

// Returns a pointer into the host's own record, so a write through it changes that record
// directly. Vibration has no field here and gives null, which callers must expect.
bool* MusicAndSoundToggleItem::Setting() const {
  auto& record = Provided<shell::GameConfigDao>();
  switch (type) {
    case E_SoundAndMusicType::Sound: return &record.sfx;
    case E_SoundAndMusicType::Music: return &record.bgm;
    case E_SoundAndMusicType::Vibrate: break;
  }
  return nullptr;
}

// The track turns round in a language read from the right, as the host's switches do, and on lies at its left end.
Tween MusicAndSoundToggleItem::SlideKnob(const Ref<Object>& knob, bool on, float seconds) {
  const Ref<services::RtlMirror> track = knob->Parent() ? knob->Parent()->Get<services::RtlMirror>() : nullptr;
  // In a mirrored track the sign flips: on goes from 78 to -78, and off from -78 to 78.
  const float x = (on ? kKnobOn : kKnobOff) * (track && track->IsMirrored() ? -1 : 1);
  return TweenAnchoredPosition(knob, {x, 0}, seconds);
}

void MusicAndSoundToggleItem::Click() { PlayCitySound("IntoGame"); }

void SettingPanel_Pavlune::Describe(Fields<SettingPanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(closeBtn))
      .Add(FIELD(musicBtn))
      .Add(FIELD(soundBtn))
      .Add(FIELD(vibrateBtn))
      .Add(FIELD(bannerImage))
      .Add(FIELD(panelBackgroundImage))
      .Add(FIELD(titleText))
      .Add(FIELD(text1))
      .Add(FIELD(text2));
}

Task<> SettingPanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  for (const Ref<MusicAndSoundToggleItem>& toggle : {musicBtn, soundBtn, vibrateBtn}) {
    if (toggle) toggle->Init();
  }
  // Virtual, so the pause panel gets its own buttons wired here while sharing the rest of the
  // entering.
  WireButtons();
  MoveUnderCityCanvas(GetObject());
  const std::string theme = ThemeName(CityPlay().gamePlayDifficulty);
  for (const Ref<Text>& text : {titleText, text1, text2}) {
    // An empty theme name would match no material, so the texts then keep their look.
    if (text && !theme.empty()) ApplyTextMaterial(*text, TitleMaterial(theme));
  }
  SetThemedSprite(bannerImage, "Qzv_FailedPanel_PanelTop_", theme);
  SetThemedSprite(panelBackgroundImage, "Qzv_FailedPanel_PanelBackground_", theme);
  PopIn(GetObject());
  co_return;
}

void SettingPanel_Pavlune::WireButtons() {
  OnClick(closeBtn, bindings, [this] { OnCloseButtonClicked(); });
}

Task<> SettingPanel_Pavlune::OnExit(CancellationToken token) {
  co_await UIPanel::OnExit(std::move(token));
  bindings.Clear();
}

void PausePanel_Pavlune::Describe(Fields<PausePanel_Pavlune>& f) {
  f.Base<SettingPanel_Pavlune>().Add(FIELD(resumeBtn)).Add(FIELD(quitBtn));
}

// Replaces the base's wiring without calling it. `OnCloseButtonClicked` is not virtual, so the
// base's handler would only close the panel and leave the level unresumed; `closeBtn` therefore
// has to be wired again here.
void PausePanel_Pavlune::WireButtons() {
  OnClick(resumeBtn, bindings, [this] { OnResumeButtonClicked(); });
  OnClick(quitBtn, bindings, [this] { OnQuitButtonClicked(); });
  OnClick(closeBtn, bindings, [this] { OnCloseButtonClicked(); });
  if (resumeBtn) {
    SetThemedSprite(resumeBtn->Get<Image>(), "Qzv_FailedPanel_GreenButton_", ThemeName(CityPlay().gamePlayDifficulty));
  }
}

// The common way back to the level for resume and close, which differ only in their sound. The
// check comes first, so a second tap neither plays the sound nor resumes again.
void PausePanel_Pavlune::Leave(const std::string& sound) {
  if (IsClosing()) return;
  PlayCitySound(sound);
  CloseOnce();
  ResumeUnlessPaused(*this);
}

void PausePanel_Pavlune::OnResumeButtonClicked() { Leave("IntoGame"); }

void PausePanel_Pavlune::OnCloseButtonClicked() { Leave("CloseButton"); }

// Quitting from the pause counts as a loss for the streak, which is set to 0 just as the lost
// panel does.
void PausePanel_Pavlune::OnQuitButtonClicked() {
  if (IsClosing()) return;
  PlayCitySound("IntoGame");
  CloseOnce();
  CityPlay().QuitGame();
  minigames::UpdateDataAsync(PlayerDB_Pavlune::winningStreak(), 0);
}

}  // namespace zembrel::pavlune
