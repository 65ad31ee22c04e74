#pragma once

#include <string>
#include <vector>

#include "frame/buttons.h"
#include "frame/my_async.h"
#include "frame/selectors.h"
#include "frame/ui_frame.h"
#include "older/older_state.h"
#include "shell/localization/text_asset_localization.h"

namespace zembrel::older {

// The settings window, over the start or the play screen: sound and music switches, from the play screen Replay and,
// once the Home rule holds, Home, and the privacy notice and the terms of service. Under the current build it also has
// the language list, which switches the current build's texts, and the button that links the player's account.
class GroupSettings : public frame::UiGroupSingleton<GroupSettings> {
 public:
  static void Describe(Fields<GroupSettings>& f);

 protected:
  void Init() override;
  void Refresh() override;

 private:
  void LanguageOnClick();
  void CloseWindowLang();
  // The language list's actions, bound by their names.
  void UisLang_Refresh();
  void UisLang_Click();
  Task<> ListLanguages(CancellationSource cts);

  static void SetBtnStatus(frame::UiBtn& whichBtn, bool isON);
  // Turns the sound or the music switch over, and saves it.
  void Flip(StateValue<bool> AttrGameGlobal::* which, frame::UiBtn& btn);
  void ReplayOnClick();
  void HomeOnClick();
  // The page of the product's site; without a site, or when it cannot be opened, a notice says so.
  void OpenPage(const std::string& file);
  void Close();

  Ref<frame::UiBtn> btnClose;
  Ref<frame::UiBtn> btnSound;
  Ref<frame::UiBtn> btnBGM;
  Ref<frame::UiBtn> btnLanguage;
  Ref<Object> btnSocial;  // What it does is its template's.
  Ref<frame::UiBtn> btnReplay;
  Ref<Object> parentBtnHome;
  Ref<frame::UiBtn> btnHome;
  Ref<frame::UiBtn> btnPrivacy;
  Ref<frame::UiBtn> btnTerms;
  Ref<Object> noLink;
  Ref<Object> windowLang;
  Ref<frame::UiSelect> uisLang;
  Ref<frame::UiBtn> btnCloseLang;
  Ref<Object> windowLangBg;  // Behind the open language window, swallowing taps.
  Ref<shell::LanguagesProviderEx> lp;
  std::vector<services::Language> _languages;  // As listed.
  Ref<Object> window;
};

}  // namespace zembrel::older
