#pragma once

#include "effects/intro/intro_blocks.h"
#include "shell/animation/intro_table.h"

namespace zembrel::effects {

// Plays one row of the intro table with this build's timings (`shell::kHostIntro`).
Task<> PlayIntro(const shell::IntroRow& row, const IntroBlocks& blocks);

// The intro of a classic game. It sits on the board's object.
class MainMatrix : public Component {
 public:
  // Brings the painted blocks into their cells in a pattern drawn by weight, then reseeds the shared generator from the
  // clock, also when the pattern fails; not where a later intro has drawn, or a level has seeded the generator, since
  // (`shell::DrawAndPlayIntro`). The last blocks settle within half a second of its end.
  Task<> BlockAnim();
};

}  // namespace zembrel::effects
