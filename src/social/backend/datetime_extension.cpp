/*
 * Maps a moment to its UTC day, from which the realtime rules make the board keys, and compares
 * week keys. The comparison goes by numbers, as text order would put "2024-10" before "2024-7".
 */
#include "social/backend/datetime_extension.h"

#include <optional>
#include <utility>

#include "engine/core/parse_number.h"
#include "realtime/rules/game_keys.h"

namespace zembrel::social {
namespace {

// Rounds down, also before 1970: -1 ms belongs to 1969-12-31, not to 1970-01-01.
std::chrono::sys_days UtcDay(const DateTime& date) {
  return std::chrono::sys_days(std::chrono::floor<std::chrono::days>(std::chrono::milliseconds(date.UnixMillis())));
}

// The year and the week of a week key, in the order of the weeks.
std::optional<std::pair<int, int>> WeekOrder(std::string_view key) {
  const size_t dash = key.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto year = ParseNumber<int>(key.substr(0, dash));
  auto week = ParseNumber<int>(key.substr(dash + 1));
  if (!year || !week || *year < int{std::chrono::year::min()} || *year > int{std::chrono::year::max()}) {
    return std::nullopt;
  }
  // A week 53 in a year whose December stops at 52 is the start of January.
  const auto december = std::chrono::year(*year) / std::chrono::December / std::chrono::last;
  // "2027-53" becomes week 0 and so precedes "2027-1", while "2026-53" stays 53, as December 2026
  // does reach that week.
  if (*week == 53 && realtime::WeekOfYear(december) < 53) week = 0;
  return std::pair(*year, *week);
}

}  // namespace

std::string LeaderboardMonthlyKey(const DateTime& date) { return realtime::MonthKey(UtcDay(date)); }

std::string LeaderboardWeeklyKey(const DateTime& date) { return realtime::WeekKey(UtcDay(date)); }

int GetIso8601WeekOfYear(const DateTime& date) { return realtime::WeekOfYear(UtcDay(date)); }

bool IsLaterWeeklyKey(std::string_view key, std::string_view than) {
  const auto week = WeekOrder(key);
  const auto other = WeekOrder(than);
  // Pairs compare the year first, so "2025-1" is later than "2024-52".
  return week && other && *week > *other;
}

bool HasWeekEnded(std::string_view seen, std::string_view now, bool isInternetTime) {
  // With "2024-8" seen and "2024-7" now, the week still runs by the device's clock but has ended
  // by the network's time.
  return seen != now && (isInternetTime || !IsLaterWeeklyKey(seen, now));
}

}  // namespace zembrel::social
