#pragma once

#include "effects/intro/cell_orders.h"
#include "effects/intro/intro_blocks.h"

// The routines that intros are made of. Each takes the blocks away at once and brings them back in its own order. It
// completes when the last one has set off and its pause is over; all are home less than half a second later.
namespace zembrel::effects {

// Displaces the blocks by `offset` world units, and flies them back one line at a time. An empty line takes no time.
Task<> MoveGroup(IntroBlocks blocks, Vec2 offset, CellGroups lines, int waitingTimeMs);

// These grow the blocks one by one over about `totalTime` seconds; rotating ones may come a row or a ring's side at a
// time, as `turn` says.
Task<> Zoom_Single_Row(IntroBlocks blocks, float totalTime, Spin spin, shell::IntroTurn turn);
// A rotating ring's side at a time draws a sound, and takes that sound's time when `totalTime` is 0.
Task<> Zoom_Single_Outward(IntroBlocks blocks, float totalTime, Spin spin, shell::IntroTurn turn);

// These deal the blocks like cards: from above the board, or from its centre outward.
Task<> Top_AnimatePokerCards(IntroBlocks blocks, CellGroups rows, float totalTime);
Task<> Center_AnimatePokerCards(IntroBlocks blocks, int waitingTimeMs);

}  // namespace zembrel::effects
