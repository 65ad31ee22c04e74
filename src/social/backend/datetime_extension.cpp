#include "social/backend/datetime_extension.h"

#include "realtime/rules/game_keys.h"

namespace zembrel::social {
namespace {

std::chrono::sys_days UtcDay(const DateTime& date) {
  return std::chrono::sys_days(std::chrono::floor<std::chrono::days>(std::chrono::milliseconds(date.UnixMillis())));
}

}  // namespace

std::string LeaderboardMonthlyKey(const DateTime& date) { return realtime::MonthKey(UtcDay(date)); }

std::string LeaderboardWeeklyKey(const DateTime& date) { return realtime::WeekKey(UtcDay(date)); }

int GetIso8601WeekOfYear(const DateTime& date) { return realtime::WeekOfYear(UtcDay(date)); }

}  // namespace zembrel::social
