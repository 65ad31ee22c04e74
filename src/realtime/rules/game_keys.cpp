/*
 * Turns dates and clan names into key texts; the week functions share the Monday that
 * StartOfFirstWeek finds.
 */
#include "realtime/rules/game_keys.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/sha.h>

#include <array>

namespace zembrel::realtime {
namespace {

namespace chrono = std::chrono;

chrono::sys_days StartOfFirstWeek(chrono::year year) {
  const chrono::sys_days fourth = year / chrono::January / 4;
  // Weekday subtraction wraps to 0 to 6 days, so Sunday 4 January 2026 goes back six days, to 29
  // December 2025.
  return fourth - (chrono::weekday(fourth) - chrono::Monday);
}

}  // namespace

int WeekOfYear(chrono::sys_days day) {
  chrono::year year = chrono::year_month_day(day).year();
  if (day < StartOfFirstWeek(year)) --year;
  return static_cast<int>(chrono::floor<chrono::weeks>(day - StartOfFirstWeek(year)).count()) + 1;
}

std::string WeekKey(chrono::sys_days day) {
  const chrono::year year = chrono::year_month_day(day).year();
  // 1 January 2023 counts as week 52, which 31 December 2023 reaches too, so its key is "2023-0";
  // 1 January 2027 keeps 53, since 2027 ends in week 52.
  int week = WeekOfYear(day);
  // The first days of January may still be in week 52 of the year before, a number that their own December reaches.
  if (day < StartOfFirstWeek(year) && week <= WeekOfYear(year / chrono::December / chrono::last)) week = 0;
  return fmt::format("{}-{}", static_cast<int>(year), week);
}

std::string MonthKey(chrono::year_month_day date) {
  return fmt::format("{:04}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()));
}

std::string DayKey(chrono::year_month_day date) {
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

std::string ClanNameKey(std::string_view name) {
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest.data());
  // The format applies to each byte, and its zero padding keeps the length fixed: 0x0a gives "0a".
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

}  // namespace zembrel::realtime
