#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "puzzle/rules/cell.h"

namespace zembrel::older {

inline constexpr std::string_view kScoreTarget = "score";

// One level of the older build: a classic opening, a daily level or a tutorial step.
struct LevelInfo {
  struct GridCellState {
    puzzle::Cell pos;
    std::string color;  // Empty for a gem cell.
    std::string gem;    // The gem's colour ("blue" shows as "gem_blue"), or empty.

    friend bool operator==(const GridCellState&, const GridCellState&) = default;
  };

  std::vector<GridCellState> board;
  std::vector<std::string> pawn;                    // Catalogue shapes dealt first, three at a time.
  std::vector<std::pair<std::string, int>> target;  // A gem colour or "score", in file order. None in classic boards.
  bool hasTarget = false;

  friend bool operator==(const LevelInfo&, const LevelInfo&) = default;
};

// The block type that a level cell puts on the board.
std::string BlockTypeOf(const LevelInfo::GridCellState& cell);

}  // namespace zembrel::older
