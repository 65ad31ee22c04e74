#pragma once

namespace zembrel::puzzle {

inline constexpr int kAllClearScore = 300;
// This many drops in a row without a clear end a combo.
inline constexpr int kMissesThatEndACombo = 3;

// What the rows and columns that one drop completes are worth.
constexpr int LineScore(int lines) {
  constexpr int kScores[] = {0, 10, 20, 60, 120, 200};
  constexpr int kMostLines = 5;
  return kScores[lines < kMostLines ? lines : kMostLines];
}

// Earned on top of the line score from the second clear of a streak on.
constexpr int ComboBonus(int lines, int combo) { return combo > 0 ? LineScore(lines) * (1 + combo) : 0; }

}  // namespace zembrel::puzzle
