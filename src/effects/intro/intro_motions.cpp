/*
 * Runs intros as coroutines that first take the blocks away, wait, and then start their motions
 * group by group. They pause between starts without awaiting the motions, so neighbouring blocks
 * overlap in flight. The row and outward zooms share `ZoomOneByOne`, and the two deals share
 * `DealOneByOne`. Parameters are taken by value because a suspended coroutine must own what it
 * uses later.
 */
#include "effects/intro/intro_motions.h"

#include "engine/core/random.h"
#include "shell/audio/play_sfx.h"

namespace zembrel::effects {
namespace {

using puzzle::CellList;

constexpr int kHoldMs = 500;
constexpr float kRowPauseShare = 1.0f / 16;
constexpr float kSidePauseShare = 1.0f / 64;

constexpr Vec2 kDeckAboveCenter = {0, 15};
constexpr int kBeforeTopDealMs = 100;
constexpr int kCenterDealPauseMs = 10;
constexpr std::array kTopDealSounds = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3", "LaserShot"};
constexpr std::array kCenterDealSounds = {"NewCardMove_1", "NewCardMove_2", "NewCardMove_3"};

struct Whirl {
  const char* sound;
  float totalTime;
};
constexpr std::array kWhirls = {Whirl{"RotateSound_1", 0.6f}, Whirl{"RotateSound_2", 0.4f}};

int PausePerBlockMs(const IntroBlocks& blocks, float totalTime) {
  // Cut to whole milliseconds: 1 second over 64 blocks gives 15, so the run takes 960 ms. The
  // minimum of 1 avoids dividing by zero on an empty board.
  return static_cast<int>(totalTime / static_cast<float>(std::max(blocks.Count(), 1)) * 1000);
}

Task<> ZoomOneByOne(IntroBlocks blocks, CellGroups order, float totalTime, Spin spin) {
  for (const IntroBlock& block : blocks.At(OneByOne(order))) {
    block.ZoomIn(spin);
    shell::PlaySfx(spin == Spin::Flip ? "FlipSound_1" : "BubblePopup");
    co_await DelayMs(PausePerBlockMs(blocks, totalTime));
  }
}

void RotateIn(const IntroBlocks& blocks, const CellList& cells) {
  for (const IntroBlock& block : blocks.At(cells)) block.ZoomIn(Spin::Rotate);
}

Task<> DealOneByOne(IntroBlocks blocks, Vec2 deck, CellGroups order, std::string sound, int pauseMs) {
  blocks.MoveItemToTarget(deck);
  for (const IntroBlock& block : blocks.At(OneByOne(order))) {
    block.Deal();
    shell::PlaySfx(sound);
    co_await DelayMs(pauseMs);
  }
}

}  // namespace

Task<> MoveGroup(IntroBlocks blocks, Vec2 offset, CellGroups lines, int waitingTimeMs) {
  blocks.SetItemPos(offset);
  co_await DelayMs(kHoldMs);
  for (const CellList& line : lines) {
    const std::vector<IntroBlock> painted = blocks.At(line);
    // Skipped before the sound and the pause: with 3 painted lines and a pause of 50 ms, the whole
    // takes 500 + 3 * 50 = 650 ms.
    if (painted.empty()) continue;
    for (const IntroBlock& block : painted) block.MoveBack(-offset);
    shell::PlaySfx("BlockPopup");
    co_await DelayMs(waitingTimeMs);
  }
}

Task<> Zoom_Single_Row(IntroBlocks blocks, float totalTime, Spin spin, shell::IntroTurn turn) {
  blocks.SetItemScale();
  co_await DelayMs(kHoldMs);
  // Only rotating blocks can come a row at a time; other spins go one by one whatever `turn` says.
  if (spin != Spin::Rotate || turn == shell::IntroTurn::BlockByBlock) {
    co_return co_await ZoomOneByOne(blocks, RowsTopToBottom(), totalTime, spin);
  }

  for (const CellList& row : RowsTopToBottom()) {
    RotateIn(blocks, row);
    // Eight rows at a sixteenth each take half of `totalTime`. A row without blocks still takes
    // its pause.
    co_await Delay(totalTime * kRowPauseShare);
  }
}

Task<> Zoom_Single_Outward(IntroBlocks blocks, float totalTime, Spin spin, shell::IntroTurn turn) {
  blocks.SetItemScale();
  co_await DelayMs(kHoldMs);
  if (spin != Spin::Rotate || turn == shell::IntroTurn::BlockByBlock) {
    co_return co_await ZoomOneByOne(blocks, RingSides(), totalTime, spin);
  }

  // Sound and length are drawn as a pair, so that the motion fits what is heard.
  const Whirl whirl = Shared<Random>().Pick(kWhirls);
  shell::PlaySfx(whirl.sound);
  // With `totalTime` 0 and the first whirl, this is 0.6 and each pause about 9 ms.
  const float seconds = totalTime > 0 ? totalTime : whirl.totalTime;
  int sidesStarted = 0;
  for (const CellList& side : RingSides()) {
    RotateIn(blocks, side);
    // A ring's last side starts together with the next ring's first.
    if (++sidesStarted % kSidesPerRing != 0) co_await Delay(seconds * kSidePauseShare);
  }
}

Task<> Top_AnimatePokerCards(IntroBlocks blocks, CellGroups rows, float totalTime) {
  blocks.SetItemScale();
  co_await NextFrame();
  const Vec2 deck = Vec2(blocks.CellPosition(kCenterCell)) + kDeckAboveCenter;
  co_await DelayMs(kBeforeTopDealMs);
  // The sound is drawn once, so every card of a deal makes the same one.
  co_await DealOneByOne(blocks, deck, rows, Shared<Random>().Pick(kTopDealSounds), PausePerBlockMs(blocks, totalTime));
}

Task<> Center_AnimatePokerCards(IntroBlocks blocks, int waitingTimeMs) {
  blocks.SetItemScale();
  const Vec2 deck = blocks.CellPosition(kCenterCell);
  // Here the waiting time comes once, before the deal. The pause between cards is fixed, so 40
  // blocks take 400 ms.
  co_await DelayMs(waitingTimeMs);
  co_await DealOneByOne(blocks, deck, RingSides(), Shared<Random>().Pick(kCenterDealSounds), kCenterDealPauseMs);
}

}  // namespace zembrel::effects
