#pragma once

#include "older/saved_state.h"

namespace zembrel::older {

// What a showing of the play screen starts, or goes on with.
enum class Opening {
  GoOn,            // The screen's own game, shown again over it.
  NewAdventure,    // The daily level that the calendar chose, from its start.
  SavedAdventure,  // That level as it was left.
  FirstTutorial,   // A new player's first tutorial step.
  SavedTutorial,   // The tutorial step that was left.
  SavedClassic,    // The classic game that was left.
  NewClassic,
};

// What the screen knows when it is shown.
struct Showing {
  bool adventure = false;  // The pool asks for a daily level ...
  int levelId = 0;         // ... of this id.
  bool ownGame = false;    // The screen has a running game of its own.
  bool runningAdventure = false;
  int runningLevelId = 0;
  bool firstPlay = false;
  const SavedGame* kept = nullptr;  // The game kept for the next showing, if there is one.
};

// The screen goes on with its own game when it is of the kind asked for (and the same daily level). Otherwise a
// daily level goes on only from a kept game of the same level, and a classic showing plays the first tutorial step for
// a new player, then a kept tutorial step, then a kept classic game; anything else starts anew. Of the tutorial, only
// its last step is ever kept: a first or second step kept begins again at the first.
Opening ChooseOpening(const Showing& showing);

}  // namespace zembrel::older
