#pragma once

#include <span>

#include "effects/intro/intro_blocks.h"

namespace zembrel::effects {

struct IntroPattern {
  std::string_view name;
  int weight;
  Task<> (*play)(const IntroBlocks& blocks);
};

std::span<const IntroPattern> IntroPatterns();

// Each pattern owns as many of the draws from 0 up to the sum of the weights as it weighs.
const IntroPattern& IntroPatternForDraw(int draw);

// The intro of a classic game. It sits on the board's object.
class MainMatrix : public Component {
 public:
  // Brings the painted blocks into their cells in a pattern drawn by weight, then reseeds the shared generator from the
  // clock. The last blocks settle within half a second of its end.
  Task<> BlockAnim();
};

}  // namespace zembrel::effects
