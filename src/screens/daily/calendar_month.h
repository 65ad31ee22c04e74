#pragma once

#include <optional>
#include <vector>

#include "engine/core/date_time.h"
#include "puzzle/rules/temp_runtime_date.h"

namespace zembrel::puzzle {
struct GameJsonDataManager;
}
namespace zembrel::shell {
struct SaveRecord;
}

namespace zembrel::screens {

// One month of the current year, with the player's progress on each day. Every playable day has a picture, which its
// wins colour cell by cell.
struct CalendarMonth {
  // `today` is in local time, as are all the calendar's dates.
  static CalendarMonth Build(const shell::SaveRecord& record, const puzzle::GameJsonDataManager& tables, DateTime today,
                             int month);

  int DayCount() const { return static_cast<int>(days.size()); }
  const puzzle::DayInfo& Day(int day) const { return days.at(day - 1); }
  bool IsPlayable(int day) const { return !Day(day).isFuture && !Day(day).beforeStartGame; }
  int CompleteDays() const;
  // The whole month lies before the player's first day.
  bool IsClosed() const { return days.back().beforeStartGame; }
  // The first playable day that is not complete, else the first complete one.
  std::optional<int> SuggestedDay() const;

  int year = 0;
  int month = 0;
  int firstDayWeekIdx = 0;  // Sunday is 0.
  std::vector<puzzle::DayInfo> days;
};

// Notes that the day's next cell has been played, and answers whether this is the first time.
bool TakeFirstPlay(shell::SaveRecord& record, const puzzle::DayInfo& day);

}  // namespace zembrel::screens
