#pragma once

#include <string>

namespace zembrel::test {

// The older build's saved-state file, as the older build writes it, of a player of six games past the tutorial whose
// classic game of `score` points is dead: a grid of green blocks on every third row and column, and three trays of a
// 3-by-3 square that fits nowhere. Needs a running game, whose data folder it writes the file to, and reads it back.
std::string OlderSaveOfADeadClassicGame(int score, int leftReviveTimes);

// Opens the older build's classic result of a score that asks for a rating, 3000, with no native ad in the rating's
// place and no rating asked for before. The rating comes over the result once it has shown.
void OpenAnOlderResultThatAsksForARating();

}  // namespace zembrel::test
