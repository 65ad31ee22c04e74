#include "effects/intro/intro_blocks.h"

#include "engine/canvas/image.h"
#include "engine/scene/object_tweens.h"
#include "shell/animation/cell_motions.h"

namespace zembrel::effects {
namespace {

using puzzle::Cell;

constexpr float kGatherSeconds = 0.1f;
constexpr float kDealSeconds = 0.2f;

constexpr shell::ZoomTiming kZoom{.peak = 1.1f, .growSeconds = 0.3f, .settleSeconds = 0.1f};
constexpr Vec3 kFlipTurn = {0, 360, 0};
constexpr Vec3 kRotateTurn = {0, 0, 720};

constexpr shell::OvershootTiming kFly{.share = 0.07f, .flySeconds = 0.2f, .settleSeconds = 0.3f};

bool IsPainted(const Ref<Object>& cell) {
  if (!cell || cell->ChildCount() == 0) return false;
  const Ref<Image> image = cell->Child(0)->Get<Image>();
  return image && image->GetSprite();
}

}  // namespace

IntroBlock::IntroBlock(Ref<Object> cell) : cell(cell), block(cell->Child(0)), home(block->GetPlacement()) {}

void IntroBlock::ZoomIn(Spin spin) const {
  Detach();
  const Vec3 turn = spin == Spin::None ? Vec3(0) : spin == Spin::Flip ? kFlipTurn : kRotateTurn;
  shell::ZoomBack(block, home.scale, turn, kZoom).OnComplete([self = *this] { self.Attach(); });
}

void IntroBlock::MoveBack(Vec2 moveBackOffset) const {
  Detach();
  shell::MoveBackPast(block, Vec3(moveBackOffset, 0), kFly).OnComplete([self = *this] { self.Attach(); });
}

void IntroBlock::Deal() const {
  block->SetLocalScale(home.scale);
  Detach();
  TweenWorldPosition(block, cell->WorldPosition(), kDealSeconds).OnComplete([self = *this] { self.Attach(); });
}

void IntroBlock::Detach() const { block->SetParent(cell->Parent(), KeepPose::World); }

void IntroBlock::Attach() const {
  block->SetParent(cell);
  block->SetAsFirstSibling();
  block->SetPlacement(home);
}

IntroBlocks::IntroBlocks(Ref<Object> board) : board(board) {
  for (int x = 0; x < puzzle::kBoardSize; ++x) {
    for (int y = 0; y < puzzle::kBoardSize; ++y) {
      if (const Ref<Object> cell = FindCell({x, y}); IsPainted(cell)) blocks.emplace(Cell{x, y}, cell);
    }
  }
}

std::vector<IntroBlock> IntroBlocks::At(const puzzle::CellList& cells) const {
  std::vector<IntroBlock> painted;
  for (Cell cell : cells) {
    if (const auto found = blocks.find(cell); found != blocks.end()) painted.push_back(found->second);
  }
  return painted;
}

Vec3 IntroBlocks::CellPosition(Cell cell) const { return FindCell(cell)->WorldPosition(); }

void IntroBlocks::SetItemPos(Vec2 offset) const {
  for (const auto& [cell, block] : blocks) {
    block.GetObject().SetWorldPosition(block.GetObject().WorldPosition() + Vec3(offset, 0));
  }
}

void IntroBlocks::SetItemScale() const {
  for (const auto& [cell, block] : blocks) block.GetObject().SetLocalScale(0);
}

void IntroBlocks::MoveItemToTarget(Vec2 targetPos) const {
  for (const auto& [cell, block] : blocks) TweenWorldPosition(block.GetObject(), Vec3(targetPos, 0), kGatherSeconds);
}

Ref<Object> IntroBlocks::FindCell(Cell cell) const { return board->Find(fmt::format("{}-{}", cell.x, cell.y)); }

}  // namespace zembrel::effects
