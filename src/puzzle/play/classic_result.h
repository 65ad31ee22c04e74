#pragma once

namespace zembrel::puzzle {

// The argument with which the play screen opens "ClassicOverPanel".
struct ClassicResult {
  bool toGameOver = false;  // There is no new best score.
  int normalScore = 0;
};

}  // namespace zembrel::puzzle
