#include "effects/intro/main_matrix.h"

namespace zembrel::effects {

Task<> PlayIntro(const shell::IntroRow& row, const IntroBlocks& blocks) {
  return shell::PlayIntroRow(row, shell::kHostIntro, std::make_shared<IntroBlocks>(blocks));
}

ZEMBREL_COMPONENT(MainMatrix);

Task<> MainMatrix::BlockAnim() {
  co_await PlayIntro(shell::DrawIntroRow(shell::kHostIntro.seed), IntroBlocks(GetObject()));
  shell::ReseedAfterIntro(shell::kHostIntro.seed);
}

}  // namespace zembrel::effects
