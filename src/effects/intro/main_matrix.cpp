#include "effects/intro/main_matrix.h"

#include <cmath>

#include "engine/canvas/camera.h"

namespace zembrel::effects {
namespace {

// A fly-in from the side starts as far beyond the screen's edge as it does on the reference screen: a wider screen adds
// the margins at its sides to the way, or the blocks would stand in sight at the edge of a landscape window.
shell::IntroRow OnThisScreen(shell::IntroRow row, const Object& board) {
  if (row.offset.x == 0) return row;
  const Vec2 middle = ScreenPosition(board);
  const auto worldAt = [&board](Vec2 screenPoint) {
    return board.LocalToWorld(Vec3(ScreenToLocal(board, screenPoint), 0));
  };
  const float margin = glm::distance(worldAt(middle), worldAt(middle + Vec2((ScreenSize().x - kScreenWidth) / 2, 0)));
  row.offset.x += std::copysign(margin, row.offset.x);
  return row;
}

}  // namespace

Task<> PlayIntro(const shell::IntroRow& row, const IntroBlocks& blocks) {
  return shell::PlayIntroRow(OnThisScreen(row, *blocks.Board()), shell::kHostIntro,
                             std::make_shared<IntroBlocks>(blocks));
}

ZEMBREL_COMPONENT(MainMatrix);

Task<> MainMatrix::BlockAnim() {
  co_await PlayIntro(shell::DrawIntroRow(shell::kHostIntro.seed), IntroBlocks(GetObject()));
  shell::ReseedAfterIntro(shell::kHostIntro.seed);
}

}  // namespace zembrel::effects
