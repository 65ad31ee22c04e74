#pragma once

#include "effects/board/board_view.h"

namespace zembrel::effects {

// What plays along a cleared line.
class ClearEffects : public Component {
 public:
  static void Describe(Fields<ClearEffects>& f) { f.Add("board", &ClearEffects::board); }

  // Along column `idx` (`isX`) or row `idx`, with the theme's sound if it has one.
  void ShowEliminateAnimFor(bool isX, int idx, const std::string& blockType, const std::string& theme);

 private:
  Ref<BoardView> board;
};

}  // namespace zembrel::effects
