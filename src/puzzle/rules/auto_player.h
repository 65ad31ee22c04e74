#pragma once

#include <optional>

#include "puzzle/rules/drop.h"

namespace zembrel::puzzle {

// A sensible move that looks no further than itself, much as a casual player's does: the most lines, then the most
// compact board. Nothing when no piece fits. It plays the driver's games and tunes the tables.
std::optional<Move> ChooseMove(const Game& game);

}  // namespace zembrel::puzzle
