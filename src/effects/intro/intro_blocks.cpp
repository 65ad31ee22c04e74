/*
 * Takes a snapshot of the painted cells when constructed: each cell, its block and the block's
 * placement. Lifting moves a block from its cell to the board object, and landing uses the
 * snapshot to put it back. Cells painted later are not in it, so it must be made while the blocks
 * are at rest.
 */
#include "effects/intro/intro_blocks.h"

#include "engine/canvas/image.h"
#include "shell/audio/play_sfx.h"

namespace zembrel::effects {
namespace {

using puzzle::Cell;

bool IsPainted(const Ref<Object>& cell) {
  if (!cell || cell->ChildCount() == 0) return false;
  const Ref<Image> image = cell->Child(0)->Get<Image>();
  return image && image->GetSprite();
}

}  // namespace

IntroBlocks::IntroBlocks(Ref<Object> board) : board(board) {
  for (int x = 0; x < puzzle::kBoardSize; ++x) {
    for (int y = 0; y < puzzle::kBoardSize; ++y) {
      if (const Ref<Object> cell = FindCell({x, y}); IsPainted(cell)) {
        const Ref<Object> block = cell->Child(0);
        blocks.emplace(Cell{x, y}, Home{cell, block, block->GetPlacement()});
      }
    }
  }
}

Ref<Object> IntroBlocks::BlockAt(Cell cell) const {
  // A cell that was empty at the start gives a null reference, whereas `RestScale`, `Lift` and
  // `Land` throw for it.
  const auto found = blocks.find(cell);
  return found == blocks.end() ? Ref<Object>() : found->second.block;
}

std::vector<Ref<Object>> IntroBlocks::Blocks() const {
  std::vector<Ref<Object>> all;
  for (const auto& [cell, home] : blocks) all.push_back(home.block);
  return all;
}

// This looks the cell up by name, so it also works for an empty cell, but the cell must exist.
std::optional<Vec3> IntroBlocks::CellPosition(Cell cell) const { return FindCell(cell)->WorldPosition(); }

Vec3 IntroBlocks::RestScale(Cell cell) const { return blocks.at(cell).placement.scale; }

void IntroBlocks::Lift(Cell cell, const Ref<Object>& block) {
  block->SetParent(blocks.at(cell).cell->Parent(), KeepPose::World);
}

void IntroBlocks::Land(Cell cell, const Ref<Object>&, const Tween& way) {
  // The callback owns a copy of the home, so it does not need this object. Being first sibling
  // matters because the block is found as child 0, and the placement comes last so that it holds
  // under the restored parent.
  way.OnComplete([home = blocks.at(cell)] {
    home.block->SetParent(home.cell);
    home.block->SetAsFirstSibling();
    home.block->SetPlacement(home.placement);
  });
}

void IntroBlocks::Play(const shell::IntroSound& sound) const { shell::PlaySfx(std::string(sound.clip)); }

Ref<Object> IntroBlocks::FindCell(Cell cell) const { return board->Find(fmt::format("{}-{}", cell.x, cell.y)); }

}  // namespace zembrel::effects
