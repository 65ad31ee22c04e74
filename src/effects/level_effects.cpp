#include "effects/level_effects.h"

namespace zembrel::effects {

ZEMBREL_COMPONENT(LevelEffects);

void LevelEffects::Describe(Fields<LevelEffects>& f) {
  f.Add("uisLeftGem", &LevelEffects::uisLeftGem).Add("uiLeftScore", &LevelEffects::uiLeftScore);
}

Task<> LevelEffects::StartGemAnim(puzzle::GemModeData) { return {}; }

Task<> LevelEffects::StartAnim(int targetScore) {
  uiLeftScore->SetTargetScore(targetScore);
  return {};
}

Task<> LevelEffects::FlyGemToCounter(Vec2, int) { return {}; }
Task<> LevelEffects::AnimGemModeWin() { return {}; }
Task<> LevelEffects::AnimScoreModeWin(int) { return {}; }

}  // namespace zembrel::effects
