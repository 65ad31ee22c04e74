#pragma once

#include <cstdint>

#include "puzzle/rules/level_info.h"

namespace zembrel {
class Random;
}

// The daily challenge. A level follows from its date and step alone, so it can be rebuilt at any time.
namespace zembrel::puzzle {

struct GameJsonDataManager;

struct AdventureLevel {
  bool isGem = false;
  int seed = 0;  // Also the level's id.
  LevelInfo level;
};

struct MonthLayout {
  int firstDayWeekIdx = 0;  // Sunday is 0.
  int dayCount = 0;
};

// Whole days from 1970 to the date's local midnight. East of UTC this is the number of the day before.
std::int64_t DayNumber(int year, int month, int day);

// The digits of the day number followed by those of the step, cut to 32 bits.
int DailySeed(std::int64_t dayNumber, int which);

// Step `which` of `total`; targets grow with their ratio. Leaves `random` seeded. Without a gem level of the step's
// kind the level is a score level.
AdventureLevel GetAdventureLevel(const GameJsonDataManager& tables, Random& random, int year, int month, int day,
                                 int which, int total);

// A stored level with its colours permuted by `seed` and its targets replaced. Both leave `random` seeded.
LevelInfo WithGemTargets(LevelInfo level, int gemsPerColor, int seed, Random& random);
LevelInfo WithScoreTarget(LevelInfo level, int rawScore, int seed, Random& random);

MonthLayout GetFirstDayWeekIdxAndDayCountForYearMonth(int year, int month);

}  // namespace zembrel::puzzle
