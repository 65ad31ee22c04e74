#pragma once

#include <array>
#include <vector>

#include "puzzle/rules/cell.h"

// Aids for trying out the rules by hand.
namespace zembrel::puzzle {

// Indexed [x][y].
using IntGrid = std::array<std::array<int, kBoardSize>, kBoardSize>;

bool ContainsList(const std::vector<std::vector<int>>& list, const std::vector<int>& target);

// Writes the grid to the debug log, top row first, with an X for each 1.
void PrintMatrix(const IntGrid& matrix);

// Zeros and ones that differ from call to call.
IntGrid RandomizeMatrix();

}  // namespace zembrel::puzzle
