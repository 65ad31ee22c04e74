#pragma once

#include <optional>
#include <string>

#include "engine/async/task.h"

// The city player's place in the level list: which level comes next, and a win that moves it on. Both counters are
// `social::IProgress`'s: "Qzv_Level" (levels won, a `Level` that only rises) and "Qzv_RealLevel" (the entry to play
// next, a `Place`, which wraps past the end of the list).
namespace zembrel::pavlune {

class LevelManagerData;

struct StoredLevel {
  int level = 0;
  int real = 0;
};

// The two counters; a missing one reads 0.
Task<StoredLevel> ReadStoredLevel();
struct NextEntry {
  // "" when no entry left to pass over names a level.
  std::string name;
  // The unnamed entries passed over on the way.
  int skipped = 0;
  // The levels won as the entry is chosen, those passed over included.
  int won = 0;
};
// The entry to play from the stored counters, skipping unnamed entries and wrapping past the end (`NextLevel`, which
// passes over at most `most` entries), and writing back whichever counter that moved, without waiting: passing over
// raises both, and a wrap puts the place back.
NextEntry TakeNextLevel(const LevelManagerData& list, StoredLevel stored, std::optional<int> most = {});
// One level on: both counters go up by one in one write, the level as a raise and the place as an addition that the
// service makes, which it refuses whole where another device has won that level already. The raise is to one above
// the levels won that the level played was chosen at (`chosenAt`), or where none is given above those this device
// knows; levels won that stand lower now, having been put back, count from there. Completes once this device shows
// both moved on, so that the next level read after it finds them, online or not.
Task<> MoveOnOneLevel(std::optional<int> chosenAt = {});
// A won level: one level on, and the winning streak up by one. Both go in the same write, once what they are counted
// from has been read, so that the service refuses the streak's step with the move where another device has won that
// level already.
Task<> RecordWin(std::optional<int> chosenAt = {});

}  // namespace zembrel::pavlune
