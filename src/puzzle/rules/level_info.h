#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "puzzle/rules/cell.h"

namespace zembrel::puzzle {

// The key of a score level's only target.
inline constexpr std::string_view kScoreTarget = "score";

// A preset board: a classic opening, a daily level or a tutorial step.
struct LevelInfo {
  struct GridCellState {
    Cell pos;
    std::string color;  // Empty where the cell holds a gem.
    std::string gem;    // A gem colour without the "gem_" prefix, or empty.

    friend bool operator==(const GridCellState&, const GridCellState&) = default;
  };

  std::vector<GridCellState> board;
  std::vector<std::string> pawn;                    // Pieces dealt first, in order.
  std::vector<std::pair<std::string, int>> target;  // Gem colour or "score" to count, in file order.

  friend bool operator==(const LevelInfo&, const LevelInfo&) = default;
};

}  // namespace zembrel::puzzle
