#pragma once

#include "ui/dialog_panel.h"

namespace zembrel {
class Toggle;
}
namespace zembrel::puzzle {
class GameplayPanel;
}

namespace zembrel::screens {

// Sound, music, language and the legal pages. Over the play screen it also restarts the game or leaves it.
class SettingPanel : public ui::DialogPanel {
 public:
  static void Describe(Fields<SettingPanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;

  // Empty over the home screen.
  Ref<puzzle::GameplayPanel> PlayScreen() const;

  void SFXSetting();
  void BGMSetting();
  void LanguageSetting();
  void OpenPrivacy();
  void OpenTerms();
  void Replay();
  void BackHome();

  Ref<Toggle> sfxBtn;
  Ref<Toggle> bgmBtn;
  Ref<Object> backHomeBtn;
  Ref<Object> redDot;
};

}  // namespace zembrel::screens
