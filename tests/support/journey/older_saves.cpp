/*
 * Sets up states of the older build for tests, one as a save file and one as an open result panel.
 * The save is made by filling in a standalone state and a game, letting the older code store them,
 * and reading the file back.
 */
#include "support/journey/older_saves.h"

#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "frame/global.h"
#include "frame/ui_frame.h"
#include "older/game_const.h"
#include "older/older_state.h"
#include "older/saved_state.h"

namespace zembrel::test {

std::string OlderSaveOfADeadClassicGame(int score, int leftReviveTimes) {
  const std::shared_ptr<older::AttrGameGlobal> state = older::AttrGameGlobal::Standalone(false);
  state->firstPlay = false;
  state->classicPlayCount = 6;
  older::SavedGame game{.board = older::MainMatrix(older::kMainLen, older::kMainLen, true, false),
                        .gameData = {.enableDrag = true, .normalScore = score, .leftReviveTimes = leftReviveTimes},
                        .classicData = older::ClassicData{}};
  for (int x = 0; x < older::kMainLen; ++x) {
    for (int y = 0; y < older::kMainLen; ++y) {
      // Leaves gaps of at most 2 by 2, such as x and y in 0 and 1, so a 3-by-3 piece has no room.
      if (x % 3 == 2 || y % 3 == 2) older::SetBlockForSpecifiedMatrix(game.board, true, "green", {x, y});
    }
  }
  for (int i = 0; i < older::kTraySlots; ++i) {
    game.trays.push_back({.shape = *older::GetShapeByName("9_D_1"), .blockType = "red"});
  }
  older::SaveState(*state, &game);
  // The file is read only once the folder has no work pending, so the save just made is in it.
  Shared<DataFolder>().WaitUntilIdle();
  return Shared<DataFolder>().Read(older::kSaveFile).value();
}

void OpenAnOlderResultThatAsksForARating() {
  // All of this is set before the push, so it is in place when the panel opens.
  older::State().NativeADSwitch = 0;
  older::State().timestampLastAppearRateUs = 0;
  frame::Global::Its().ToPool(older::GlobalKeys::ToGameOver, true);
  frame::Global::Its().ToPool(older::GlobalKeys::NormalScore, 3000);
  frame::UiFrame::Push("PanelClassicOver", true);
}

}  // namespace zembrel::test
