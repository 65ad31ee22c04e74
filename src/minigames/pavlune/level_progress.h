#pragma once

#include <string>

#include "engine/async/task.h"

// The city player's place in the level list, as the database keeps it: which level comes next, and a win that moves
// it on. The counters are "Qzv_Level" (levels won) and "Qzv_RealLevel" (the entry to play next).
namespace zembrel::pavlune {

class LevelManagerData;

struct StoredLevel {
  int level = 0;
  int real = 0;
};

// The two counters; a missing one reads 0.
Task<StoredLevel> ReadStoredLevel();
// The name of the entry to play from the stored counters, skipping unnamed entries and wrapping past the end
// (`NextLevel`), and writing back whichever counter that moved, without waiting; "" when the list names none.
std::string TakeNextLevel(const LevelManagerData& list, StoredLevel stored);
// A won level: both counters and the winning streak go up by one. Completes once the two counters are written, so
// that the next level is read after them.
Task<> RecordWin();

}  // namespace zembrel::pavlune
