#pragma once

#include <string>
#include <vector>

#include "puzzle/rules/cell.h"

namespace zembrel::puzzle {

// One cell of the board, of a tray slot or of the dragged piece.
struct MatrixBlock {
  std::string blockType;  // Empty for none. Set while not `occupied`, the cell previews a drop.
  bool hasBlockBg = false;
  bool hasShadow = false;
  bool highlight = false;
  bool occupied = false;
  int x = 0;
  int y = 0;

  friend bool operator==(const MatrixBlock&, const MatrixBlock&) = default;
};

// A square grid of cells, and a value: a copy shares nothing. Iteration goes by x, then y.
class BlockGrid {
 public:
  // A grid without cells, which is how a missing or misshapen saved grid reads.
  BlockGrid() = default;
  BlockGrid(int size, bool hasBlockBg, bool hasShadow);

  static BlockGrid ForBoard() { return {kBoardSize, true, false}; }
  static BlockGrid ForTraySlot() { return {kPieceGridSize, false, true}; }

  int Size() const { return size; }
  bool Contains(Cell cell) const { return cell.x >= 0 && cell.y >= 0 && cell.x < size && cell.y < size; }

  // The cell must lie in the grid.
  MatrixBlock& operator[](Cell cell) { return blocks[cell.x * size + cell.y]; }
  const MatrixBlock& operator[](Cell cell) const { return blocks[cell.x * size + cell.y]; }

  // Both ignore a cell outside the grid.
  void Paint(Cell cell, std::string blockType);
  void Erase(Cell cell);
  void Clear();

  auto begin() const { return blocks.begin(); }
  auto end() const { return blocks.end(); }

  friend bool operator==(const BlockGrid&, const BlockGrid&) = default;

 private:
  int size = 0;
  std::vector<MatrixBlock> blocks;
};

}  // namespace zembrel::puzzle
