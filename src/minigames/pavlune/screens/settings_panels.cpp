#include "minigames/pavlune/screens/settings_panels.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/screens/continue_offers.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(MusicAndSoundToggleItem);
ZEMBREL_COMPONENT(SettingPanel_Pavlune);
ZEMBREL_COMPONENT(PausePanel_Pavlune);
ZEMBREL_COMPONENT(QuitLevelPanel_Pavlune);

namespace {

constexpr float kKnobSeconds = 0.3f;

}  // namespace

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

void MusicAndSoundToggleItem::Init() {
  if (iconImage) {
    iconImage->SetSprite(type == E_SoundAndMusicType::Sound   ? soundIconSprite
                         : type == E_SoundAndMusicType::Music ? musicIconSprite
                                                              : vibrateIconSprite);
  }
  SwitchStatus();
  bindings.Clear();
  OnClick(button, bindings, [this] { OnButtonClicked(); });
}

void MusicAndSoundToggleItem::SwitchStatus() {
  if (type == E_SoundAndMusicType::Vibrate) return;
  const auto& record = Provided<shell::GameConfigDao>();
  const bool on = type == E_SoundAndMusicType::Sound ? record.sfx : record.bgm;
  if (onImage) onImage->GetObject().SetActive(on);
  if (offImage) offImage->GetObject().SetActive(!on);
  if (toggleImage) {
    TweenAnchoredPosition(Ref<Object>(&toggleImage->GetObject()), {on ? kKnobOn : kKnobOff, 0}, kKnobSeconds)
        .SetEase(Ease::OutBack)
        .SetUnscaled();
  }
}

void MusicAndSoundToggleItem::OnButtonClicked() {
  auto& record = Provided<shell::GameConfigDao>();
  auto& audio = Provided<shell::IAudioManager>();
  if (type == E_SoundAndMusicType::Sound) {
    record.sfx = !record.sfx;
    audio.SetSfxVolume(record.sfx ? 1 : 0);
  } else if (type == E_SoundAndMusicType::Music) {
    record.bgm = !record.bgm;
    audio.SetBgmVolume(record.bgm ? 1 : 0);
  }
  PlayCitySound("IntoGame");
  SwitchStatus();
}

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
  WireButtons();
  MoveUnderCityCanvas(GetObject());
  const std::string theme = ThemeName(CityPlay().gamePlayDifficulty);
  for (const Ref<Text>& text : {titleText, text1, text2}) {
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

void PausePanel_Pavlune::WireButtons() {
  OnClick(resumeBtn, bindings, [this] { OnResumeButtonClicked(); });
  OnClick(quitBtn, bindings, [this] { OnQuitButtonClicked(); });
  OnClick(closeBtn, bindings, [this] { OnCloseButtonClicked(); });
  if (resumeBtn) {
    SetThemedSprite(resumeBtn->Get<Image>(), "Qzv_FailedPanel_GreenButton_", ThemeName(CityPlay().gamePlayDifficulty));
  }
}

void PausePanel_Pavlune::Leave(const std::string& sound) {
  if (IsClosing()) return;
  PlayCitySound(sound);
  CloseOnce();
  ResumeUnlessPaused(*this);
}

void PausePanel_Pavlune::OnResumeButtonClicked() { Leave("IntoGame"); }

void PausePanel_Pavlune::OnCloseButtonClicked() { Leave("CloseButton"); }

void PausePanel_Pavlune::OnQuitButtonClicked() {
  if (IsClosing()) return;
  PlayCitySound("IntoGame");
  CloseOnce();
  CityPlay().QuitGame();
  minigames::UpdateDataAsync(PlayerDB_Pavlune::winningStreak(), 0);
}

}  // namespace zembrel::pavlune
