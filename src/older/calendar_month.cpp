/*
 * Builds a month of daily pictures from the level tables and the player's progress, and answers
 * questions about it. Each date is sorted into future, before the first launch or playable, and
 * only a playable one looks up its picture and its count of finished levels. The suggested day and
 * the number of completed days are then read from those cells, and the medals follow from such a
 * number.
 */
#include "older/calendar_month.h"

#include "engine/core/date_time.h"
#include "engine/core/random.h"
#include "older/rule_tables.h"
#include "puzzle/rules/daily_level.h"

namespace zembrel::older {

int CalendarMonth::CompletedDays() const {
  int count = 0;
  for (const auto& cell : cells) count += cell && cell->completed;
  return count;
}

// With days 1 to 3 completed and 4 open the answer is 4; without a playable day it is empty.
std::optional<int> CalendarMonth::SuggestedDay() const {
  std::optional<int> completed;
  for (const auto& cell : cells) {
    if (!cell || cell->isFuture || cell->beforeStartGame) continue;
    if (!cell->completed) return cell->day;
    if (!completed) completed = cell->day;
  }
  return completed;
}

CalendarMonth BuildCalendarMonth(const RuleTables& tables, const std::vector<int>& completes, LocalDate today,
                                 LocalDate firstLaunch, int year, int month) {
  const puzzle::MonthLayout layout = puzzle::GetFirstDayWeekIdxAndDayCountForYearMonth(year, month);
  CalendarMonth result{.firstDayWeekIdx = layout.firstDayWeekIdx, .dayCount = layout.dayCount};
  result.cells.resize(kCalendarCells);
  for (int d = 1; d <= layout.dayCount; ++d) {
    DayInfo info{.year = year, .month = month, .day = d};
    const LocalDate date{year, month, d};
    if (date > today) {
      info.isFuture = true;
    } else if (date < firstLaunch) {
      info.isPast = true;
      info.beforeStartGame = true;
    } else {
      info.isPast = date < today;
      info.yearDayIdx = DateTime::Local(year, month, d).DayOfYear() - 1;
      // `completes` may be shorter than the year: a day past its end counts as 0 levels done.
      info.completeCount = info.yearDayIdx < static_cast<int>(completes.size()) ? completes[info.yearDayIdx] : 0;
      std::tie(info.classicLevelName, info.clssicLevelInfo) = GetClassicLevelInfoByDate(tables, year, month, d);
      info.completed = info.completeCount >= static_cast<int>(info.clssicLevelInfo.board.size());
    }
    result.cells[layout.firstDayWeekIdx + d - 1] = std::move(info);
  }
  return result;
}

std::pair<std::string, LevelInfo> GetClassicLevelInfoByDate(const RuleTables& tables, int year, int month, int day) {
  const LevelFolder& levels = tables.classicLevels;
  if (levels.GetLevelsCount() == 0) return {"", GetEmptyClassicLevel()};
  // Seeded by the date alone, so the pick also depends on how many levels the folder holds.
  Random random(puzzle::DayNumber(year, month, day));
  const int idx = random.Index(static_cast<size_t>(levels.GetLevelsCount()));
  // A picture without a cell would be a day completed before its first level.
  const auto hasCells = [](const LevelInfo& level) { return !level.board.empty(); };
  return UsableLevelFrom(levels, levels.GetAllLevelNames(), idx, hasCells)
      .value_or(std::pair{levels.GetLevelNameByIdx(idx), GetEmptyClassicLevel()});
}

std::string PictureName(const std::string& classicLevelName) {
  const char separator = classicLevelName.find('_') != std::string::npos ? '_' : '.';
  size_t start = 0;
  while (start < classicLevelName.size() && classicLevelName[start] == separator) ++start;
  // "_cat_3" and "cat.json" both give "cat". Without a closing separator the count runs past the
  // end, and `substr` cuts it there.
  return classicLevelName.substr(start, classicLevelName.find(separator, start) - start);
}

// Day 60 leaves 29 after January: 29 February in a leap year, otherwise 1 March. An `n` below 1
// comes back unchanged with month 1.
MonthAndDay GetMonthAndDayIdxByTotalDaysFromYearStart(int year, int n) {
  constexpr int kMonths = 12;
  for (int month = 1; month <= kMonths; ++month) {
    const int days = puzzle::GetFirstDayWeekIdxAndDayCountForYearMonth(year, month).dayCount;
    if (n <= days) return {month, n};
    n -= days;
  }
  return {kMonths + 1, n};
}

// In a month of 28 days, 19 completed days give 1, 27 give 2 and 28 give 3.
int MedalsFor(int completedDays, int dayCount) {
  if (completedDays < kCopperDays) return 0;
  if (completedDays < kSilverDays) return 1;
  return completedDays >= dayCount ? 3 : 2;
}

}  // namespace zembrel::older
