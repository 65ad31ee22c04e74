#pragma once

#include "frame/buttons.h"
#include "frame/ui_frame.h"

namespace zembrel::older {

// The older build's start screen: Adventure, Classic and Settings pop in when it first shows, and 0.8 s after a
// return from another screen. A new player, a classic game left running and a player who does not yet meet the Home
// rule go on to the board 0.8 s after it shows, and never see the buttons.
class PanelStart : public frame::UiGroupSingleton<PanelStart> {
 public:
  static void Describe(Fields<PanelStart>& f);

  // A stand-alone start screen, opened because start-up ran past its time, exists; it closes itself at its first
  // showing after start-up has finished.
  static bool& existTmp();
  // Inside the current build's home rather than stand-alone under the frame's canvas.
  bool IsInHomePanel() const;

 protected:
  void Init() override;
  void Refresh() override;

 private:
  Task<> AppearBtns(float delay, CancellationSource cts);
  Task<> ToGame(CancellationSource cts);

  Ref<frame::UiBtn> btnClassic;
  Ref<frame::UiBtn> btnAdventure;
  Ref<frame::UiBtn> btnSettings;
};

// The older build alone: fills in the start scene's switches, starts the frame and opens the first screen.
class OlderScene : public Component {
 public:
  static void Describe(Fields<OlderScene>& f);

 protected:
  void OnFirstFrame() override;
};

}  // namespace zembrel::older
