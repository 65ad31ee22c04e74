#pragma once

#include <string>

#include "frame/buttons.h"
#include "frame/ui_frame.h"
#include "older/older_state.h"

namespace zembrel::older {

// The settings window, over the start or the play screen: sound and music switches, from the play screen Replay and,
// once the Home rule holds, Home, and the privacy notice and the terms of service.
class GroupSettings : public frame::UiGroupSingleton<GroupSettings> {
 public:
  static void Describe(Fields<GroupSettings>& f);

 protected:
  void Init() override;
  void Refresh() override;

 private:
  static void SetBtnStatus(frame::UiBtn& whichBtn, bool isON);
  // Turns the sound or the music switch over, and saves it.
  void Flip(bool OlderState::* which, frame::UiBtn& btn);
  void ReplayOnClick();
  void HomeOnClick();
  // The page of the product's site; without a site, or when it cannot be opened, a notice says so.
  void OpenPage(const std::string& file);
  void Close();

  Ref<frame::UiBtn> btnClose;
  Ref<frame::UiBtn> btnSound;
  Ref<frame::UiBtn> btnBGM;
  Ref<frame::UiBtn> btnReplay;
  Ref<Object> parentBtnHome;
  Ref<frame::UiBtn> btnHome;
  Ref<frame::UiBtn> btnPrivacy;
  Ref<frame::UiBtn> btnTerms;
  Ref<Object> noLink;
  Ref<Object> window;
};

}  // namespace zembrel::older
