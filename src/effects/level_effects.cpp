/*
 * Starts a daily level's animations and supplies the play screen's parts that they work on. Intro
 * and celebration are copied from templates onto the stage for one showing, while the flights are
 * a single lasting object. The functions hand back the task of the part they start.
 */
#include "effects/level_effects.h"

#include "effects/level/gem_flights.h"
#include "effects/level/target_intro.h"
#include "effects/level/win_celebration.h"

namespace zembrel::effects {

ZEMBREL_COMPONENT(LevelEffects);

void LevelEffects::Describe(Fields<LevelEffects>& f) {
  f.Add(FIELD(uisLeftGem)).Add(FIELD(uiLeftScore));
  f.Add(FIELD(flights)).Add(FIELD(stage));
  f.Add(FIELD(intro)).Add(FIELD(celebration));
}

Task<> LevelEffects::StartGemAnim(puzzle::GemModeData gems) {
  return Instantiate(intro, stage)->PresentGems(std::move(gems), uisLeftGem, flights);
}

Task<> LevelEffects::StartAnim(int targetScore) {
  return Instantiate(intro, stage)->PresentScore(targetScore, uiLeftScore);
}

// `target` is the index of the gem's counter in the row, and must lie within it.
Task<> LevelEffects::FlyGemToCounter(Vec2 fromScreenPos, int target) {
  return flights->PlayGemMoving(fromScreenPos, uisLeftGem->All().at(target));
}

// Gems still waiting at the gate find themselves destroyed and end their tasks with
// ObjectDestroyed. The flights' own object stays for the next game, and what is on the stage is
// not touched.
void LevelEffects::Reset() { flights->GetObject().DestroyChildren(); }

Task<> LevelEffects::AnimGemModeWin() {
  std::vector<Sprite> icons;
  for (const Ref<GemCounter>& counter : uisLeftGem->All()) icons.push_back(counter->Icon()->GetSprite());
  return Instantiate(celebration, stage)->CelebrateGems(std::move(icons), uisLeftGem->ReadsFromTheRight());
}

Task<> LevelEffects::AnimScoreModeWin(int targetScore) {
  return Instantiate(celebration, stage)->CelebrateScore(targetScore);
}

}  // namespace zembrel::effects
