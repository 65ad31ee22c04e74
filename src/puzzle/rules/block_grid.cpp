/*
 * Creates the cells with y running fastest, which operator[] relies on when it computes x * size +
 * y, and then changes them in place.
 */
#include "puzzle/rules/block_grid.h"

#include <utility>

namespace zembrel::puzzle {

BlockGrid::BlockGrid(int size, bool hasBlockBg, bool hasShadow) : size(size) {
  blocks.reserve(size * size);
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) {
      blocks.push_back({.blockType = {}, .hasBlockBg = hasBlockBg, .hasShadow = hasShadow, .x = x, .y = y});
    }
  }
}

void BlockGrid::Paint(Cell cell, std::string blockType) {
  if (!Contains(cell)) return;
  MatrixBlock& block = (*this)[cell];
  block.blockType = std::move(blockType);
  block.occupied = true;
}

// The background and shadow flags stay, since they belong to the grid rather than to its contents.
void BlockGrid::Erase(Cell cell) {
  if (!Contains(cell)) return;
  MatrixBlock& block = (*this)[cell];
  block.blockType.clear();
  block.highlight = false;
  block.occupied = false;
}

void BlockGrid::Clear() {
  for (const MatrixBlock& block : blocks) Erase({block.x, block.y});
}

}  // namespace zembrel::puzzle
