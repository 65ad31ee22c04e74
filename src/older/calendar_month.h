#pragma once

#include <optional>
#include <string>
#include <vector>

#include "older/level_info.h"

namespace zembrel::older {

struct RuleTables;

inline constexpr int kCalendarCells = 42;
inline constexpr int kCopperDays = 10;
inline constexpr int kSilverDays = 20;

// One day of the daily challenge. Only a day that is neither in the future nor before the first launch has its
// picture, its index in the year and its progress.
struct DayInfo {
  LevelInfo clssicLevelInfo;  // The day's picture, one level per cell.
  std::string classicLevelName;
  bool isFuture = false;
  bool isPast = false;
  bool beforeStartGame = false;
  int yearDayIdx = -1;
  bool completed = false;
  int completeCount = 0;
  int year = 0;
  int month = 0;
  int day = 0;
};

struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;

  friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// A month of the calendar: 42 cells of seven a row, weeks from Sunday; the cells before the 1st and after the last
// day hold none.
struct CalendarMonth {
  int firstDayWeekIdx = 0;
  int dayCount = 0;
  std::vector<std::optional<DayInfo>> cells;

  int CompletedDays() const;
  // The earliest day that can be played and is not completed, else the earliest completed one.
  std::optional<int> SuggestedDay() const;
  // The day of the month that the cell at `idx` of the grid shows, and the cell of a day.
  int GetDayByDayInfoIdx(int idx) const { return idx - firstDayWeekIdx + 1; }
  int GetDayInfoIdxByDay(int day) const { return day + firstDayWeekIdx - 1; }
};

struct MonthAndDay {
  int month = 0;
  int day = 0;

  friend bool operator==(const MonthAndDay&, const MonthAndDay&) = default;
};

// The month and the day of the month of the n-th day of the year, counted from 1. Past the year's end the answer is
// month 13 and the days beyond the year.
MonthAndDay GetMonthAndDayIdxByTotalDaysFromYearStart(int year, int n);

CalendarMonth BuildCalendarMonth(const RuleTables& tables, const std::vector<int>& completes, LocalDate today,
                                 LocalDate firstLaunch, int year, int month);

// The classic level whose board is the date's picture: the same date always gives the same one.
std::pair<std::string, LevelInfo> GetClassicLevelInfoByDate(const RuleTables& tables, int year, int month, int day);

// The picture's name for a player: the part of the level's name before its first "_" (or ".").
std::string PictureName(const std::string& classicLevelName);

// How many medals the completed days of a month have earned: copper at 10, silver at 20, gold at every day.
int MedalsFor(int completedDays, int dayCount);

}  // namespace zembrel::older
