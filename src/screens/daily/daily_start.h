#pragma once

#include <optional>
#include <string>

#include "engine/async/task.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/rules/temp_runtime_date.h"

namespace zembrel {
class Button;
}
namespace zembrel::ui {
class UIStack;
}

// What the picture page, the calendar and the result screen share in starting a daily level.
namespace zembrel::screens {

using puzzle::LoadPictureProgress;
using puzzle::NotePictureProgress;
// `LoadPictureProgress` for a level about to start at the tap of that button, which is held meanwhile. False when the
// screen has gone; a failure is told to the player, and gives the button back.
Task<bool> LoadPictureProgressFor(Ref<Button> button, CancellationToken token);

// Makes that step the level which the play screen opens next: of the day picked on the calendar, or of today.
void ChooseDailyLevel(std::optional<puzzle::YearMonthDay> pickedDay, puzzle::AdventurePixelInfo step);
// The same for the level after a win: of the same picked day, or of today, which may have begun since. Answers whether
// it is a first try: on a picked day it plays the day's next cell, which counts as played from then on.
bool ChooseNextDailyLevel(puzzle::AdventurePixelInfo step);

// Replaces the top panel by the play screen with the chosen level.
void StartDailyLevel(ui::UIStack& stack, bool isFirstPlay);

// The daily level that a win would complete next, counting from 1: the count of wins plus one, the larger of the
// cloud's and the record's.
std::int64_t NextLevelNumber();

}  // namespace zembrel::screens
