/*
 * Converts calendar fields and text to counts of 100 ns ticks and back. A value holds a UTC tick
 * count and the zone offset in force at that instant; their sum, the wall ticks, is what the
 * calendar getters and Format read. The factories end in AtInstant, which clamps the instant and
 * looks up the offset, while AtWallClock first works out which instant a local reading means.
 * Parsing runs a Scanner over the text to fill CalendarFields, which must pass IsValid before they
 * become ticks.
 */
#include "engine/core/date_time.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace zembrel {
namespace {

namespace chrono = std::chrono;
using Ticks = chrono::duration<std::int64_t, std::ratio<1, TimeSpan::kTicksPerSecond>>;

// Both limits are whole days from 1970-01-01 turned into ticks, so dates before 1970 are negative.
constexpr std::int64_t kMinTicks = -719'162 * TimeSpan::kTicksPerDay;       // 0001-01-01
constexpr std::int64_t kMaxTicks = 2'932'897 * TimeSpan::kTicksPerDay - 1;  // the end of 9999-12-31
// A second has 10,000,000 ticks, so seven digits show each tick exactly.
constexpr int kFractionDigits = 7;

// No two names share their first three letters, which Scanner::Abbreviation relies on.
constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
// Starts with Sunday so that DayOfWeek can index it directly.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Floors instead of truncating, so that a tick before 1970 lands on its own day: -1 gives
// 1969-12-31, not 1970-01-01.
chrono::sys_days DayOf(std::int64_t ticks) { return chrono::sys_days(chrono::floor<chrono::days>(Ticks(ticks))); }

std::int64_t TicksOf(chrono::sys_days day) { return day.time_since_epoch().count() * TimeSpan::kTicksPerDay; }

// What to add to UTC to get local time, positive east of Greenwich. It depends on the instant,
// since summer time changes it.
std::int64_t ZoneOffsetAt(std::int64_t utcTicks) {
  const std::time_t seconds = chrono::floor<chrono::seconds>(Ticks(utcTicks)).count();
  std::tm fields{};
  localtime_r(&seconds, &fields);
  return fields.tm_gmtoff * TimeSpan::kTicksPerSecond;
}

struct CalendarFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  // The month is tested before the day because DaysInMonth throws on a month outside 1 to 12.
  bool IsValid() const {
    const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    return within(year, 1, 9999) && within(month, 1, 12) && within(day, 1, DateTime::DaysInMonth(year, month)) &&
           within(hour, 0, 23) && within(minute, 0, 59) && within(second, 0, 59);
  }

  // Counts the fields as if they were UTC; for a local time the caller still has to take off the
  // zone offset.
  std::int64_t WallTicks() const {
    if (!IsValid()) {
      throw std::invalid_argument(
          fmt::format("{}-{}-{} {}:{}:{} is not a date and time", year, month, day, hour, minute, second));
    }
    return TicksOf(chrono::year(year) / month / day) + hour * TimeSpan::kTicksPerHour +
           minute * TimeSpan::kTicksPerMinute + second * TimeSpan::kTicksPerSecond;
  }
};

// Eats the front of a text; a method that answers false has eaten nothing.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest(text) {}

  bool AtEnd() const { return rest.empty(); }

  bool Literal(std::string_view expected) {
    if (!rest.starts_with(expected)) {
      return false;
    }
    rest.remove_prefix(expected.size());
    return true;
  }

  // Takes exactly `count` digits, no sign or blank, and leaves `value` alone on failure. The
  // callers ask for four at most, so stoi cannot overflow.
  bool Digits(std::size_t count, int& value) {
    const std::string_view digits = rest.substr(0, count);
    if (digits.size() < count || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    value = std::stoi(std::string(digits));
    rest.remove_prefix(count);
    return true;
  }

  // The first three letters of one of the names; `number` counts from 1.
  template <std::size_t N>
  bool Abbreviation(const std::array<std::string_view, N>& names, int& number) {
    // Literal eats the letters of the first name that matches, and that match also ends the
    // search.
    const auto found = std::ranges::find_if(names, [&](std::string_view name) { return Literal(name.substr(0, 3)); });
    number = static_cast<int>(found - names.begin()) + 1;
    return found != names.end();
  }

  // "25" gives 2 * 1,000,000 + 5 * 100,000 = 2,500,000 ticks. After seven digits the weight is 0,
  // so further digits are eaten but add nothing.
  std::int64_t FractionTicks() {
    std::int64_t ticks = 0;
    int digit = 0;
    for (std::int64_t weight = TimeSpan::kTicksPerSecond / 10; Digits(1, digit); weight /= 10) {
      ticks += digit * weight;
    }
    return ticks;
  }

  // "+02:00", "-0330" or "+02".
  std::optional<std::int64_t> OffsetTicks() {
    const bool west = Literal("-");
    int hours = 0;
    int minutes = 0;
    if (!(west || Literal("+")) || !Digits(2, hours)) {
      return std::nullopt;
    }
    // Minutes may be left out only without a colon: "+02" keeps them at 0, while "+02:" is
    // refused.
    const bool needsMinutes = Literal(":");
    if ((!Digits(2, minutes) && needsMinutes) || hours > 23 || minutes > 59) {
      return std::nullopt;
    }
    return (west ? -1 : 1) * (hours * TimeSpan::kTicksPerHour + minutes * TimeSpan::kTicksPerMinute);
  }

 private:
  std::string_view rest;
};

std::string FractionOfSecond(const DateTime& time) {
  // The padding keeps the place of leading zeros: 123,000 ticks, or 0.0123 s, become "0123000".
  return fmt::format("{:0{}}", time.TimeOfDay().Ticks() % TimeSpan::kTicksPerSecond, kFractionDigits);
}

// The run's length picks the form: for March, "M" gives 3, "MM" 03, "MMM" Mar and "MMMM" March.
std::string FormatRun(const DateTime& time, char letter, std::size_t length) {
  const auto padded = [&](int value) { return fmt::format("{:0{}}", value, length); };
  const auto named = [&](std::string_view name) { return std::string(length == 3 ? name.substr(0, 3) : name); };
  switch (letter) {
    case 'y': return padded(length <= 2 ? time.Year() % 100 : time.Year());
    case 'M': return length <= 2 ? padded(time.Month()) : named(kMonthNames[time.Month() - 1]);
    case 'd': return length <= 2 ? padded(time.Day()) : named(kDayNames[time.DayOfWeek()]);
    case 'H': return padded(time.Hour());
    // Hours 0 and 12 both give 12, and 13 gives 1.
    case 'h': return padded((time.Hour() + 11) % 12 + 1);
    case 'm': return padded(time.Minute());
    case 's': return padded(time.Second());
    // Cuts the fraction without rounding, so a time never shows a later moment than it holds.
    case 'f': return FractionOfSecond(time).substr(0, length);
    default: return std::string(length, letter);
  }
}

}  // namespace

// Whole units are multiplied as integers and only the remainder as a double, so large counts lose
// no ticks: 1.5 days is 864,000,000,000 + 432,000,000,000.
TimeSpan TimeSpan::FromUnits(double count, std::int64_t ticksPerUnit) {
  // Clamping would let a NaN through, and converting one to an integer is undefined.
  if (std::isnan(count)) {
    return {};
  }
  // The full width of the calendar, about 3.2e18 ticks. Added to an instant within the limits it
  // still fits in 64 bits, so AtInstant can clamp the sum.
  const auto limit = static_cast<double>((kMaxTicks - kMinTicks) / ticksPerUnit);
  double whole = 0;
  const double fraction = std::modf(std::clamp(count, -limit, limit), &whole);
  return TimeSpan(static_cast<std::int64_t>(whole) * ticksPerUnit +
                  std::llround(fraction * static_cast<double>(ticksPerUnit)));
}

DateTime DateTime::AtInstant(std::int64_t utcTicks, DateTimeKind kind) {
  DateTime time;
  // Clamping comes first so that the offset belongs to the instant that is stored.
  time.utcTicks = std::clamp(utcTicks, kMinTicks, kMaxTicks);
  time.offsetTicks = kind == DateTimeKind::Local ? ZoneOffsetAt(time.utcTicks) : 0;
  time.kind = kind;
  return time;
}

// A local time that occurs twice means the first; one that summer time skips moves on by the length of the gap.
DateTime DateTime::AtWallClock(std::int64_t wallTicks, DateTimeKind kind) {
  if (kind == DateTimeKind::Utc) {
    return AtInstant(wallTicks, kind);
  }
  // Zone offsets are shorter than a day, so the reading taken as UTC and moved back a day lies
  // before the instant sought. That yields the offset from before a nearby change, and with it the
  // first of two equal readings.
  const DateTime byEarlierOffset = AtInstant(wallTicks - ZoneOffsetAt(wallTicks - TimeSpan::kTicksPerDay), kind);
  if (byEarlierOffset.WallTicks() == wallTicks) {
    return byEarlierOffset;
  }
  // Tries the offset in force after the change. If clocks go from +1 to +2 at 02:00, then 02:30
  // reads back as 03:30 with the earlier offset and 01:30 with the later one; neither matches, so
  // 03:30 is returned.
  const DateTime byLaterOffset = AtInstant(wallTicks - byEarlierOffset.offsetTicks, kind);
  return byLaterOffset.WallTicks() == wallTicks ? byLaterOffset : byEarlierOffset;
}

DateTime DateTime::Utc(chrono::system_clock::time_point instant) {
  // The system clock may tick finer than 100 ns; flooring rounds toward the past on both sides of
  // 1970.
  return AtInstant(chrono::floor<Ticks>(instant.time_since_epoch()).count(), DateTimeKind::Utc);
}

DateTime DateTime::Utc(int year, int month, int day, int hour, int minute, int second) {
  return AtWallClock(CalendarFields{year, month, day, hour, minute, second}.WallTicks(), DateTimeKind::Utc);
}

DateTime DateTime::Local(int year, int month, int day, int hour, int minute, int second) {
  return AtWallClock(CalendarFields{year, month, day, hour, minute, second}.WallTicks(), DateTimeKind::Local);
}

DateTime DateTime::FromUnixMillis(std::int64_t milliseconds) {
  // A double holds whole milliseconds exactly up to 2^53, far past the year 9999, and larger
  // counts saturate.
  return DateTime().AddMilliseconds(static_cast<double>(milliseconds));
}

DateTime DateTime::MinValue() { return AtInstant(kMinTicks, DateTimeKind::Utc); }

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  Scanner in(text);
  CalendarFields fields;
  std::int64_t fraction = 0;
  bool ok = in.Digits(4, fields.year) && in.Literal("-") && in.Digits(2, fields.month) && in.Literal("-") &&
            in.Digits(2, fields.day);
  if (ok && (in.Literal("T") || in.Literal(" "))) {
    ok = in.Digits(2, fields.hour) && in.Literal(":") && in.Digits(2, fields.minute);
    // Seconds are optional, and a fraction is looked for only after them.
    if (ok && in.Literal(":")) {
      ok = in.Digits(2, fields.second);
      fraction = in.Literal(".") ? in.FractionTicks() : 0;
    }
  }
  // Must come before WallTicks, which would throw on bad fields where Parse promises an empty
  // result.
  if (!ok || !fields.IsValid()) {
    return std::nullopt;
  }
  const std::int64_t wallTicks = fields.WallTicks() + fraction;
  if (in.AtEnd()) {
    return AtWallClock(wallTicks, DateTimeKind::Local);
  }
  const bool isUtc = in.Literal("Z");
  const std::optional<std::int64_t> offset = isUtc ? 0 : in.OffsetTicks();
  if (!offset || !in.AtEnd()) {
    return std::nullopt;
  }
  // The written offset only fixes the instant: "11:00+02:00" becomes 09:00 UTC, then shows in the
  // device's zone.
  return AtInstant(wallTicks - *offset, isUtc ? DateTimeKind::Utc : DateTimeKind::Local);
}

std::optional<DateTime> DateTime::ParseHttp(std::string_view text) {
  Scanner in(text);
  CalendarFields fields;
  int weekday = 0;
  // The weekday has to be a known name, but only the day, month and year decide the result.
  const bool hasDate = in.Abbreviation(kDayNames, weekday) && in.Literal(", ") && in.Digits(2, fields.day) &&
                       in.Literal(" ") && in.Abbreviation(kMonthNames, fields.month) && in.Literal(" ") &&
                       in.Digits(4, fields.year);
  const bool hasTime = in.Literal(" ") && in.Digits(2, fields.hour) && in.Literal(":") && in.Digits(2, fields.minute) &&
                       in.Literal(":") && in.Digits(2, fields.second) && in.Literal(" GMT");
  if (!hasDate || !hasTime || !in.AtEnd() || !fields.IsValid()) {
    return std::nullopt;
  }
  return AtInstant(fields.WallTicks(), DateTimeKind::Utc);
}

bool DateTime::IsLeapYear(int year) { return chrono::year(year).is_leap(); }

int DateTime::DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) {
    throw std::invalid_argument(fmt::format("{} is not a month", month));
  }
  return static_cast<int>(static_cast<unsigned>((chrono::year(year) / month / chrono::last).day()));
}

DateTime DateTime::ToUniversalTime() const { return AtInstant(utcTicks, DateTimeKind::Utc); }

DateTime DateTime::ToLocalTime() const { return AtInstant(utcTicks, DateTimeKind::Local); }

chrono::system_clock::time_point DateTime::TimePoint() const {
  // Rounded toward zero to whole ticks, so that converting back to the clock's finer unit cannot
  // overflow.
  constexpr std::int64_t kLimit = chrono::duration_cast<Ticks>(chrono::system_clock::duration::max()).count();
  return chrono::system_clock::time_point(Ticks(std::clamp(utcTicks, -kLimit, kLimit)));
}

int DateTime::Year() const { return static_cast<int>(chrono::year_month_day(DayOf(WallTicks())).year()); }

int DateTime::Month() const {
  return static_cast<int>(static_cast<unsigned>(chrono::year_month_day(DayOf(WallTicks())).month()));
}

int DateTime::Day() const {
  return static_cast<int>(static_cast<unsigned>(chrono::year_month_day(DayOf(WallTicks())).day()));
}

int DateTime::DayOfYear() const {
  return static_cast<int>((DayOf(WallTicks()) - chrono::sys_days(chrono::year(Year()) / 1 / 1)).count()) + 1;
}

int DateTime::DayOfWeek() const { return static_cast<int>(chrono::weekday(DayOf(WallTicks())).c_encoding()); }

// Lies from 0 up to just under 24 hours even before 1970, because DayOf floors: an hour before
// 1970 gives 23:00.
TimeSpan DateTime::TimeOfDay() const { return TimeSpan::FromTicks(WallTicks() - TicksOf(DayOf(WallTicks()))); }

// Midnight is looked up afresh, as its offset may differ from the one in force now.
DateTime DateTime::Date() const { return AtWallClock(TicksOf(DayOf(WallTicks())), kind); }

DateTime DateTime::AddDays(double days) const {
  return AtWallClock(WallTicks() + TimeSpan::FromDays(days).Ticks(), kind);
}

DateTime DateTime::AddMonths(int months) const {
  // Counts months from year 0 in 64 bits, then clamps to January of year 1 (12) and December 9999
  // (119,999). January 2026 plus one is 24,313, which splits into year 2026 and month 2.
  const auto total = static_cast<int>(std::clamp<std::int64_t>(Year() * 12LL + Month() - 1 + months, 12, 119'999));
  const int year = total / 12;
  const int month = total % 12 + 1;
  // 31 January plus one month becomes 28 February, or 29 in a leap year.
  const CalendarFields date{year, month, std::min(Day(), DaysInMonth(year, month))};
  return AtWallClock(date.WallTicks() + TimeOfDay().Ticks(), kind);
}

DateTime DateTime::operator+(TimeSpan span) const { return AtInstant(utcTicks + span.Ticks(), kind); }

int DateTime::DaysSince(const DateTime& earlier) const {
  return static_cast<int>((DayOf(WallTicks()) - DayOf(earlier.WallTicks())).count());
}

std::string DateTime::Format(std::string_view pattern) const {
  std::string text;
  while (!pattern.empty()) {
    const char letter = pattern.front();
    const bool quoted = letter == '\'';
    // For a run this is its length; for quoted text it is the closing quote's position. Without a
    // closing quote, the rest of the pattern is copied.
    const std::size_t end =
        std::min(pattern.size(), quoted ? pattern.find('\'', 1) : pattern.find_first_not_of(letter));
    text += quoted ? std::string(pattern.substr(1, end - 1)) : FormatRun(*this, letter, end);
    // Steps over the closing quote too, if there is one.
    pattern.remove_prefix(std::min(pattern.size(), quoted ? end + 1 : end));
  }
  return text;
}

std::string DateTime::ToIso() const {
  std::string text = Format("yyyy-MM-ddTHH:mm:ss.fffffff");
  // The point stops the trimming, so zeros of the seconds survive: "00.2500000" becomes "00.25",
  // and "00.0000000" becomes "00." and then loses its point.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  if (kind == DateTimeKind::Utc) {
    return text + "Z";
  }
  // The parts of a negative span are negative themselves, so the sign is written separately.
  const TimeSpan offset = TimeSpan::FromTicks(std::abs(offsetTicks));
  return fmt::format("{}{}{:02}:{:02}", text, offsetTicks < 0 ? '-' : '+', offset.Hours(), offset.Minutes());
}

// GMT is quoted because its M would otherwise be replaced by the month.
std::string DateTime::ToHttp() const { return ToUniversalTime().Format("ddd, dd MMM yyyy HH:mm:ss 'GMT'"); }

}  // namespace zembrel
