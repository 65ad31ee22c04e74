/*
 * Ties the settings buttons to the saved player data, the audio and the screen stack. Entering
 * copies the saved state into the controls, and each sound toggle writes its change back at once,
 * with no confirming step. Replay and BackHome act on the play screen found in the stack, and both
 * spend the first try before they configure and save a new game.
 */
#include "screens/settings/setting_panel.h"

#include "engine/canvas/toggle.h"
#include "puzzle/play/gameplay_panel.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/player_progress.h"
#include "screens/links.h"
#include "shell/home_gate.h"
#include "social/ui/core/open_link.h"

namespace zembrel::screens {

using puzzle::Audio;
using puzzle::Dao;

ZEMBREL_COMPONENT(SettingPanel);

void SettingPanel::Describe(Fields<SettingPanel>& f) {
  f.Base<DialogPanel>()
      .Add(FIELD(sfxBtn))
      .Add(FIELD(bgmBtn))
      .Add(FIELD(backHomeBtn))
      .Add(FIELD(redDot))
      .Method("SFXSetting", &SettingPanel::SFXSetting)
      .Method("BGMSetting", &SettingPanel::BGMSetting)
      .Method("LanguageSetting", &SettingPanel::LanguageSetting)
      .Method("OpenPrivacy", &SettingPanel::OpenPrivacy)
      .Method("OpenTerms", &SettingPanel::OpenTerms)
      .Method("Replay", &SettingPanel::Replay)
      .Method("BackHome", &SettingPanel::BackHome);
}

Task<> SettingPanel::OnEnter(CancellationToken token) {
  // Set silently, since these values come from the saved data and are no change by the player.
  sfxBtn->SetIsOnSilently(Dao().sfx);
  bgmBtn->SetIsOnSilently(Dao().bgm);
  backHomeBtn->SetActive(PlayScreen() && shell::CanToHome());
  // The dot shows until BackHome has been used.
  redDot->SetActive(!Dao().btnHomeClicked);
  return DialogPanel::OnEnter(std::move(token));
}

Ref<puzzle::GameplayPanel> SettingPanel::PlayScreen() const {
  return UiStack()->GetObject().GetInChildren<puzzle::GameplayPanel>();
}

void SettingPanel::SFXSetting() {
  Dao().sfx = sfxBtn->IsOn();
  // The switch is all or nothing: volume 1 or 0.
  Audio().SetSfxVolume(Dao().sfx ? 1 : 0);
  Dao().Save();
}

void SettingPanel::BGMSetting() {
  Dao().bgm = bgmBtn->IsOn();
  Audio().SetBgmVolume(Dao().bgm ? 1 : 0);
  Dao().Save();
}

void SettingPanel::LanguageSetting() { UiStack()->PushAsync("LanguagePanel").Forget(); }

void SettingPanel::OpenPrivacy() { social::OpenLink(Shared<Links>().Page("privacy.html")); }

void SettingPanel::OpenTerms() { social::OpenLink(Shared<Links>().Page("terms.html")); }

void SettingPanel::Replay() {
  // With no play screen in the stack, this only closes the panel.
  if (const Ref<puzzle::GameplayPanel> play = PlayScreen()) {
    puzzle::SpendFirstTry();
    play->ConfigAndSaveForStartNew();
    play->InitMatrix();
    play->StartPaint();
  }
  Close();
}

void SettingPanel::BackHome() {
  puzzle::Ads().HideBannerAd();
  Audio().StopBgm();
  Dao().btnHomeClicked = true;
  puzzle::SpendFirstTry();
  // Needs a play screen: OnEnter shows the home button only when there is one.
  PlayScreen()->ConfigAndSaveForStartNew();
  // Takes off two entries: this panel and the screen below it.
  UiStack()->Pop(2).Forget();
}

}  // namespace zembrel::screens
