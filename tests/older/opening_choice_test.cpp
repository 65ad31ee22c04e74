/*
 * Runs ChooseOpening over a table of showings and checks the opening each one gets: going on with
 * the running game, taking up a kept one, or beginning a tutorial, an adventure or a classic game.
 * The kept games are built first by a helper, and the table's rows point at them.
 */
#include "older/opening_choice.h"

#include <gtest/gtest.h>

namespace zembrel::older {
namespace {

// The presence of classicData is what tells a classic game from a daily level here, so it stays
// empty unless asked for.
SavedGame Kept(int levelId, int tutorialIdx, bool classic) {
  SavedGame game;
  game.gameData.adventureLevelId = levelId;
  game.tutorialIdx = tutorialIdx;
  if (classic) game.classicData = ClassicData{};
  return game;
}

TEST(OpeningChoice, AShowingGoesOnOnlyWithAGameOfTheKindAskedFor) {
  // These games must outlive the table, whose rows hold their addresses.
  const SavedGame daily7 = Kept(7, kNoTutorial, false);
  const SavedGame daily0 = Kept(0, kNoTutorial, false);
  const SavedGame classic = Kept(0, kNoTutorial, true);
  const SavedGame tutorial = Kept(0, 1, true);
  // Step 2 is taken up again, while steps 0 and 1 lead back to the first tutorial step.
  const SavedGame lastStep = Kept(0, 2, true);
  const SavedGame firstStep = Kept(0, 0, true);
  // Differs from lastStep only in its level, 3 instead of 0, which is enough to turn SavedTutorial
  // into NewClassic.
  const SavedGame stepOfALevel = Kept(3, 2, true);
  const SavedGame classicOfALevel = Kept(3, kNoTutorial, true);
  struct Case {
    const char* what;
    Showing showing;
    Opening opening;
  };
  // Fields a row leaves out keep their defaults. A kept level 7 is taken up when 7 is asked for
  // but not when 9 is, and level 0 begins anew even though both sides match.
  const Case cases[] = {
      {"its own classic game", {.ownGame = true}, Opening::GoOn},
      {"its own daily level",
       {.adventure = true, .levelId = 7, .ownGame = true, .runningAdventure = true, .runningLevelId = 7},
       Opening::GoOn},
      {"its own game is another level",
       {.adventure = true,
        .levelId = 8,
        .ownGame = true,
        .runningAdventure = true,
        .runningLevelId = 7,
        .kept = &daily7},
       Opening::NewAdventure},
      {"its own daily level, and a classic game is asked for",
       {.ownGame = true, .runningAdventure = true, .kept = &classic},
       Opening::SavedClassic},
      {"a kept game of the level", {.adventure = true, .levelId = 7, .kept = &daily7}, Opening::SavedAdventure},
      {"a kept game of no level", {.adventure = true, .levelId = 0, .kept = &daily0}, Opening::NewAdventure},
      {"a kept game of another level", {.adventure = true, .levelId = 9, .kept = &daily7}, Opening::NewAdventure},
      {"a new player with a kept game", {.firstPlay = true, .kept = &classic}, Opening::FirstTutorial},
      {"a new player asking for a daily level",
       {.adventure = true, .levelId = 7, .firstPlay = true},
       Opening::NewAdventure},
      {"a kept last tutorial step", {.kept = &lastStep}, Opening::SavedTutorial},
      {"a kept guided step, the first play over", {.kept = &tutorial}, Opening::FirstTutorial},
      {"a kept first step, the first play over", {.kept = &firstStep}, Opening::FirstTutorial},
      {"a kept tutorial step marked with a level", {.kept = &stepOfALevel}, Opening::NewClassic},
      {"a kept classic game", {.kept = &classic}, Opening::SavedClassic},
      {"a kept daily level", {.kept = &daily7}, Opening::NewClassic},
      {"a kept classic game marked with a level", {.kept = &classicOfALevel}, Opening::NewClassic},
      {"nothing kept", {}, Opening::NewClassic},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseOpening(c.showing), c.opening) << c.what;
}

}  // namespace
}  // namespace zembrel::older
