/*
 * Turns the save record and the level table into one month of day entries, and picks the day to
 * open on. `Build` first settles which days are open, then gives only those a picture and a win
 * count. Days are numbered from 1 in the month, but the record's wins are indexed from 0 through
 * the year.
 */
#include "screens/daily/calendar_month.h"

#include "engine/core/random.h"
#include "puzzle/rules/daily_level.h"
#include "puzzle/rules/rule_tables.h"
#include "shell/save/save_record.h"

namespace zembrel::screens {
namespace {

using puzzle::DayInfo;

const auto& GetClassicLevelInfoByDate(const puzzle::GameJsonDataManager& tables, const DateTime& date) {
  // The date is the seed, so a day gets the same picture each time it is built, as long as the
  // table stays the same.
  return Random(puzzle::DayNumber(date.Year(), date.Month(), date.Day())).Pick(tables.ClassicLevelConfigs);
}

// Today is always open, even after the clock has been set back. So is any day with a win: the start date of a record
// that was rebuilt from the cloud is only an estimate.
DateTime FirstOpenDay(const shell::SaveRecord& record, DateTime today) {
  const DateTime start = std::min(DateTime::FromUnixMillis(record.timeStampStartGame).ToLocalTime(), today);
  const auto won = std::ranges::find_if(record.completes, [](int wins) { return wins > 0; });
  if (won == record.completes.end()) return start;
  // Index 0 is 1 January, so a first win at index 31 gives 1 February.
  const DateTime firstWin = DateTime::Utc(today.Year(), 1, 1).AddDays(won - record.completes.begin());
  return firstWin.DaysSince(start) < 0 ? firstWin : start;
}

}  // namespace

CalendarMonth CalendarMonth::Build(const shell::SaveRecord& record, const puzzle::GameJsonDataManager& tables,
                                   DateTime today, int month) {
  const DateTime start = FirstOpenDay(record, today);
  const puzzle::MonthLayout layout = puzzle::GetFirstDayWeekIdxAndDayCountForYearMonth(today.Year(), month);
  CalendarMonth built{.year = today.Year(), .month = month, .firstDayWeekIdx = layout.firstDayWeekIdx};

  for (int day = 1; day <= layout.dayCount; ++day) {
    const DateTime date = DateTime::Utc(built.year, month, day);
    DayInfo& info = built.days.emplace_back();
    info.yearDayIdx = date.DayOfYear() - 1;
    info.isFuture = date.DaysSince(today) > 0;
    info.isPast = date.DaysSince(today) < 0;
    info.beforeStartGame = date.DaysSince(start) < 0;
    // `IsPlayable` reads the flags just set on this entry, so they must come first. A closed day
    // keeps its default level and count.
    if (!built.IsPlayable(day)) continue;

    const auto& level = GetClassicLevelInfoByDate(tables, date);
    info.classicLevelName = level.name;
    info.clssicLevelInfo = level.value;
    info.completeCount = std::max(0, record.completes.at(info.yearDayIdx));
    // One win colours one cell: a board of 20 cells is complete at 20 wins.
    info.completed = info.completeCount >= std::ssize(level.value.board);
  }
  return built;
}

int CalendarMonth::CompleteDays() const {
  return static_cast<int>(std::ranges::count(days, true, &DayInfo::completed));
}

std::optional<int> CalendarMonth::SuggestedDay() const {
  // The first pass looks for an unfinished day, the second settles for a finished one.
  for (const bool completed : {false, true}) {
    for (int day = 1; day <= DayCount(); ++day) {
      if (IsPlayable(day) && Day(day).completed == completed) return day;
    }
  }
  return std::nullopt;
}

bool TakeFirstPlay(shell::SaveRecord& record, const DayInfo& day) {
  std::vector<bool>& played = record.isFirstPlay[day.yearDayIdx + 1];
  const size_t cells = day.clssicLevelInfo.board.size();
  // A list shorter than the board is started afresh, which also drops its old marks.
  if (played.size() < cells) played.assign(cells, false);
  // The win count is the index of the next cell, so the day must not be complete yet; past the end
  // of the list, `at` throws.
  const bool isFirst = !played.at(day.completeCount);
  played.at(day.completeCount) = true;
  return isFirst;
}

}  // namespace zembrel::screens
