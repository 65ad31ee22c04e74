#pragma once

#include <optional>

#include "puzzle/rules/game.h"
#include "shell/save/save_record.h"

// A game in progress, in and out of the save record.
namespace zembrel::puzzle {

// Copies the game into the record as one to continue. If nothing fits any more, it comes back at its revive offer.
void StoreGame(const Game& game, shell::SaveRecord& record);

// The unfinished game with that level id (0 for classic), ready for its opening. Its tray may be empty.
std::optional<Game> RestoreGame(const shell::SaveRecord& record, int adventureLevelId);

}  // namespace zembrel::puzzle
