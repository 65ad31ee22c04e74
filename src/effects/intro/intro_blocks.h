#pragma once

#include <map>

#include "engine/scene/scene.h"
#include "puzzle/rules/cell.h"
#include "shell/animation/intro_table.h"

namespace zembrel::effects {

// How a block turns while it grows, as the intro table says.
using Spin = shell::IntroSpin;

// One painted block and its ways home. For each it leaves its cell for the board object, so that it draws above the
// other cells, and at the end it is put back exactly as it was found. Positions are in world units.
class IntroBlock {
 public:
  explicit IntroBlock(Ref<Object> cell);

  Object& GetObject() const { return *block; }

  // Grows from its present scale, a little too far and back.
  void ZoomIn(Spin spin) const;
  // Travels by `moveBackOffset`, a little too far and back.
  void MoveBack(Vec2 moveBackOffset) const;
  // Slides from wherever it is, at full size.
  void Deal() const;

 private:
  void Detach() const;
  void Attach() const;

  Ref<Object> cell;
  Ref<Object> block;
  Placement home;
};

// The blocks that are painted when an intro begins. The board is any object whose children are named "x-y" and have an
// image as their first child, with a sprite when painted. If it is rebuilt, using these raises `ObjectDestroyed`, so an
// intro never disturbs the next game's board.
class IntroBlocks {
 public:
  explicit IntroBlocks(Ref<Object> board);

  int Count() const { return static_cast<int>(blocks.size()); }
  // The painted ones among `cells`, in their order. A cell may lie off the board.
  std::vector<IntroBlock> At(const puzzle::CellList& cells) const;
  Vec3 CellPosition(puzzle::Cell cell) const;

  // Displaces them all at once.
  void SetItemPos(Vec2 offset) const;
  // Shrinks them all to nothing at once.
  void SetItemScale() const;
  // Starts gathering them all at one point.
  void MoveItemToTarget(Vec2 targetPos) const;

 private:
  Ref<Object> FindCell(puzzle::Cell cell) const;

  Ref<Object> board;
  std::map<puzzle::Cell, IntroBlock> blocks;
};

}  // namespace zembrel::effects
