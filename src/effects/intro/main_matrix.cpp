#include "effects/intro/main_matrix.h"

namespace zembrel::effects {

Task<> PlayIntro(const shell::IntroRow& row, const IntroBlocks& blocks) {
  return shell::PlayIntroRow(row, shell::kHostIntro, std::make_shared<IntroBlocks>(blocks));
}

ZEMBREL_COMPONENT(MainMatrix);

// A daily level seeds the shared generator with its day's numbers, and the classic deals after it draw from them until
// an intro reseeds it. A play screen that closes or starts a new game only stops waiting for the intro: it runs on to
// its end.
Task<> MainMatrix::BlockAnim() {
  return shell::DrawAndPlayIntro(
      shell::kHostIntro.seed, [this](const shell::IntroRow& row) { return PlayIntro(row, IntroBlocks(GetObject())); });
}

}  // namespace zembrel::effects
