#pragma once

#include "effects/board/board_view.h"

namespace zembrel::effects {

// The intro of a classic game. It sits on the board's object, beside the `BoardView`.
class MainMatrix : public Component {
 public:
  // Brings the painted blocks into their cells in one of several patterns.
  Task<> BlockAnim();
};

}  // namespace zembrel::effects
