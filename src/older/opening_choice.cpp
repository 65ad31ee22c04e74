#include "older/opening_choice.h"

namespace zembrel::older {

Opening ChooseOpening(const Showing& s) {
  if (s.ownGame && s.adventure == s.runningAdventure && (!s.adventure || s.runningLevelId == s.levelId)) {
    return Opening::GoOn;
  }
  const SavedGame* kept = s.kept;
  if (s.adventure) {
    const bool sameLevel = kept && kept->gameData.adventureLevelId == s.levelId && s.levelId != 0;
    return sameLevel ? Opening::SavedAdventure : Opening::NewAdventure;
  }
  if (s.firstPlay) return Opening::FirstTutorial;
  if (kept && kept->tutorialIdx >= 0) return Opening::SavedTutorial;
  if (kept && kept->classicData && kept->gameData.adventureLevelId == 0) return Opening::SavedClassic;
  return Opening::NewClassic;
}

}  // namespace zembrel::older
