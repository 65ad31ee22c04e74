#pragma once

#include "frame/buttons.h"
#include "frame/ui_frame.h"

namespace zembrel::older {

// The older build's start screen. A player who does not yet meet the Home rule goes straight into a game.
class PanelStart : public frame::UiGroupSingleton<PanelStart> {
 public:
  static void Describe(Fields<PanelStart>& f);

 protected:
  void Init() override;
  void Refresh() override;

 private:
  Task<> AppearBtns(CancellationSource cts);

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
