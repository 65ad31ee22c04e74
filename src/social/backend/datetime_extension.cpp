#include "social/backend/datetime_extension.h"

#include <fmt/format.h>

namespace zembrel::social {
namespace {

constexpr int kDaysPerWeek = 7;
constexpr int kMonday = 1;
constexpr int kLeastDaysInFirstWeek = 4;

int WeekOfYear(int year, int dayOfYear, int dayOfWeek) {
  const int newYearsWeekday = dayOfWeek - dayOfYear % kDaysPerWeek;
  int firstWeekStart = (kMonday - newYearsWeekday + 2 * kDaysPerWeek) % kDaysPerWeek;
  if (firstWeekStart >= kLeastDaysInFirstWeek) firstWeekStart -= kDaysPerWeek;
  if (dayOfYear >= firstWeekStart) return (dayOfYear - firstWeekStart) / kDaysPerWeek + 1;

  const int lastDayOfYearBefore = DateTime::IsLeapYear(year - 1) ? 365 : 364;
  return WeekOfYear(year - 1, lastDayOfYearBefore, (newYearsWeekday - 1 + kDaysPerWeek) % kDaysPerWeek);
}

}  // namespace

std::string LeaderboardMonthlyKey(const DateTime& date) { return date.ToUniversalTime().Format("yyyy-MM"); }

std::string LeaderboardWeeklyKey(const DateTime& date) {
  return fmt::format("{}-{}", date.ToUniversalTime().Year(), GetIso8601WeekOfYear(date));
}

int GetIso8601WeekOfYear(const DateTime& date) {
  const DateTime utc = date.ToUniversalTime();
  return WeekOfYear(utc.Year(), utc.DayOfYear() - 1, utc.DayOfWeek());
}

}  // namespace zembrel::social
