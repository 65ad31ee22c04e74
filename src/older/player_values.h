#pragma once

#include <string>

#include "engine/async/cancellation.h"
#include "engine/canvas/text.h"
#include "engine/scene/component.h"
#include "frame/buttons.h"
#include "shell/art/vfx_themes.h"

namespace zembrel::older {

// What the play screen follows of the player's cloud record under the boot road, once start-up has signed the player
// in: the ad coins, the clear-effect theme that the player chose (shown on the picker button, which opens the
// current build's picker over the board) and the cloud best. Alone, the older build has no player record: the coins
// read 0 and the theme is the default one.
//
// Fields: btnVFXSelect, the picker button with its "Icon"; textBestScore, where the cloud best shows; vfxSelectSo, the
// themes that this build has.
class PlayerValues : public Component {
 public:
  static void Describe(Fields<PlayerValues>& f);

  // Wires the picker button, hidden until a game shows it, and follows the record unless the older build runs alone.
  void Start();
  // Shows the picker in a classic game while the remote switch offers it to a signed-in player, else hides it.
  void ShowPickerFor(bool adventure);

  const std::string& Theme() const { return theme; }
  // The theme of a game's clear effects: the default one in daily levels and while the switch is off.
  const std::string& ClearTheme(bool adventure);
  int Coins() const { return coins; }

 private:
  void OnDestroy() override { watching.Cancel(); }
  Task<> Watch();
  void ShowTheme(const std::string& chosen);

  Ref<frame::UiBtn> btnVFXSelect;
  Ref<Text> textBestScore;
  Ref<shell::VFXSelectSO> vfxSelectSo;
  std::string theme = "Default";
  int coins = 0;
  CancellationSource watching;
};

}  // namespace zembrel::older
