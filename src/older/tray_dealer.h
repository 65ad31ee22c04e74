#pragma once

#include <optional>

#include "engine/async/task.h"
#include "engine/scene/component.h"

namespace zembrel::older {

class PanelGame;

// The play screen's three trays: each deal's pieces for the game's mode (classic and score levels through the classic
// piece generator, gem levels with gems carried by some pieces), a saved game's pieces put back, and each piece shown
// growing out of its tray. A deal that leaves no piece that fits ends the game a moment later.
class TrayDealer : public Component {
 public:
  static void Describe(Fields<TrayDealer>& f);

  // Three new pieces; a revive deals them as for the score `useScore`.
  void RefreshBottomShapes(std::optional<int> useScore = std::nullopt);
  // At the end of an opening: the trays shown, and a new deal, or the saved pieces of a game taken up again. Then
  // the player may drag, unless nothing fits.
  void DealOrRestoreTrays(int serial, bool isContinue);
  // The trays shown with a saved game's pieces and nothing dealt, for a game that ends as it is taken up again.
  void RestoreTrays();
  // Shows tray `idx`'s piece and lets it arrive.
  void SetBottomMatrix(int idx, bool animExpand);
  // Shows tray `idx`'s piece, or nothing once it is used, with the piece's own centre in the middle of the tray.
  void ShowTray(int idx);
  void ShowTrays();
  void SetTraysActive(bool active);
  // The next three pieces come a moment after the last one has been placed, once the placement's rule has run: never
  // after a win, nor into a game that has ended or been replaced.
  Task<> DealAfterLastTray(int serial);

 private:
  // The saved game's pieces back in their trays.
  void LoadBottomShapes();
  Task<> AnimBottomMatrix(int idx, bool animExpand, CancellationSource cts);
  Task<> DeadAfterDeal(int serial);

  Ref<PanelGame> screen;
};

}  // namespace zembrel::older
