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
  if (!kept || kept->gameData.adventureLevelId != 0) return Opening::NewClassic;
  // The first play lasts until the last step begins, so the game keeps no guided step once it is over; one found then
  // comes from a file that the game did not write so. It begins again at the first step, whose board and piece are the
  // ones its guide asks for, rather than leave the player before a piece that may have nowhere to go, with no way off
  // the board.
  if (GameMode{.tutorialIdx = kept->tutorialIdx}.InGuidedStep()) return Opening::FirstTutorial;
  if (kept->tutorialIdx >= 0) return Opening::SavedTutorial;
  return kept->classicData ? Opening::SavedClassic : Opening::NewClassic;
}

}  // namespace zembrel::older
