#pragma once

#include <map>

#include "engine/scene/scene.h"
#include "shell/animation/intro_motions.h"

namespace zembrel::effects {

// The blocks that are painted when an intro begins, as the stage of the host's intro. The board is any object whose
// children are named "x-y" and have an image as their first child, with a sprite when painted. A block that leaves
// its cell goes onto the board object, so that it draws above the other cells, and at the end it is put back exactly as
// it was found. If the board is rebuilt, using these raises `ObjectDestroyed`, so an intro never disturbs the next
// game's board. Nothing stops its motions but that.
class IntroBlocks final : public shell::IntroStage {
 public:
  explicit IntroBlocks(Ref<Object> board);

  int Count() const { return static_cast<int>(blocks.size()); }

  const Object& Board() const override { return *board; }
  Ref<Object> BlockAt(puzzle::Cell cell) const override;
  std::vector<Ref<Object>> Blocks() const override;
  std::optional<Vec3> CellPosition(puzzle::Cell cell) const override;
  Vec3 RestScale(puzzle::Cell cell) const override;
  void Lift(puzzle::Cell cell, const Ref<Object>& block) override;
  void Land(puzzle::Cell cell, const Ref<Object>& block, const Tween& way) override;
  CancellationToken Stopping() const override { return {}; }
  void Play(const shell::IntroSound& sound) const override;

 private:
  // One painted block and where it was found.
  struct Home {
    Ref<Object> cell;
    Ref<Object> block;
    Placement placement;
  };

  Ref<Object> FindCell(puzzle::Cell cell) const;

  Ref<Object> board;
  std::map<puzzle::Cell, Home> blocks;
};

}  // namespace zembrel::effects
