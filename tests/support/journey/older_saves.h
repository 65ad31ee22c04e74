#pragma once

#include <string>

namespace zembrel::test {

// The older build's saved-state file, as the older build writes it, of a player of six games past the tutorial whose
// classic game of `score` points is dead: a grid of green blocks on every third row and column, and three trays of a
// 3-by-3 square that fits nowhere. Needs a running game, whose data folder it writes the file to, and reads it back.
std::string OlderSaveOfADeadClassicGame(int score, int leftReviveTimes);

}  // namespace zembrel::test
