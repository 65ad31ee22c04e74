#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zembrel {

// A length of time, counted in ticks of 100 ns. It may be negative.
class TimeSpan {
 public:
  static constexpr std::int64_t kTicksPerMillisecond = 10'000;
  static constexpr std::int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
  static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
  static constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;

  constexpr TimeSpan() = default;
  static constexpr TimeSpan FromTicks(std::int64_t ticks) { return TimeSpan(ticks); }
  // These saturate at about ten thousand years, so a wild stored number cannot overflow.
  static TimeSpan FromMilliseconds(double count) { return FromUnits(count, kTicksPerMillisecond); }
  static TimeSpan FromSeconds(double count) { return FromUnits(count, kTicksPerSecond); }
  static TimeSpan FromMinutes(double count) { return FromUnits(count, kTicksPerMinute); }
  static TimeSpan FromHours(double count) { return FromUnits(count, kTicksPerHour); }
  static TimeSpan FromDays(double count) { return FromUnits(count, kTicksPerDay); }

  // The parts of "3 days 4:05:06.007"; each has the sign of the whole.
  constexpr int Days() const { return static_cast<int>(ticks / kTicksPerDay); }
  constexpr int Hours() const { return static_cast<int>(ticks / kTicksPerHour % 24); }
  constexpr int Minutes() const { return static_cast<int>(ticks / kTicksPerMinute % 60); }
  constexpr int Seconds() const { return static_cast<int>(ticks / kTicksPerSecond % 60); }
  constexpr int Milliseconds() const { return static_cast<int>(ticks / kTicksPerMillisecond % 1000); }

  constexpr std::int64_t Ticks() const { return ticks; }
  constexpr double TotalDays() const { return static_cast<double>(ticks) / kTicksPerDay; }
  constexpr double TotalHours() const { return static_cast<double>(ticks) / kTicksPerHour; }
  constexpr double TotalMinutes() const { return static_cast<double>(ticks) / kTicksPerMinute; }
  constexpr double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
  constexpr double TotalMilliseconds() const { return static_cast<double>(ticks) / kTicksPerMillisecond; }

  constexpr TimeSpan operator+(TimeSpan other) const { return TimeSpan(ticks + other.ticks); }
  constexpr TimeSpan operator-(TimeSpan other) const { return TimeSpan(ticks - other.ticks); }
  constexpr TimeSpan operator-() const { return TimeSpan(-ticks); }
  constexpr auto operator<=>(const TimeSpan&) const = default;

 private:
  constexpr explicit TimeSpan(std::int64_t ticks) : ticks(ticks) {}
  static TimeSpan FromUnits(double count, std::int64_t ticksPerUnit);

  std::int64_t ticks = 0;
};

enum class DateTimeKind { Utc, Local };

// An instant, seen on the Gregorian calendar either in UTC or in the device's time zone. Two values compare by their
// instants, whatever their kinds. Arithmetic saturates at the years 1 and 9999. It never reads a clock: make "now"
// from the world's, `DateTime::Local(timePoint)`.
class DateTime {
 public:
  // 1970-01-01 00:00 UTC.
  constexpr DateTime() = default;

  static DateTime Utc(std::chrono::system_clock::time_point instant);
  static DateTime Local(std::chrono::system_clock::time_point instant) { return Utc(instant).ToLocalTime(); }
  // These throw std::invalid_argument for a date or time that the calendar does not have.
  static DateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static DateTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // In UTC.
  static DateTime FromUnixMillis(std::int64_t milliseconds);
  // 0001-01-01 00:00 UTC: "never".
  static DateTime MinValue();

  // ISO 8601: "2026-03-02", with an optional "T09:00[:00[.123]]" (or a blank for the T) and "Z" or "+02:00". With "Z"
  // the result is in UTC; otherwise it is in local time.
  static std::optional<DateTime> Parse(std::string_view text);
  // "Mon, 02 Mar 2026 09:00:00 GMT"; the result is in UTC.
  static std::optional<DateTime> ParseHttp(std::string_view text);

  static bool IsLeapYear(int year);
  // Throws std::invalid_argument for a month outside 1 to 12.
  static int DaysInMonth(int year, int month);

  DateTimeKind Kind() const { return kind; }
  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;
  TimeSpan UtcOffset() const { return TimeSpan::FromTicks(offsetTicks); }
  // Fractions of a millisecond are cut toward zero.
  std::int64_t UnixMillis() const { return utcTicks / TimeSpan::kTicksPerMillisecond; }
  // Saturates at the limits of the system clock (the years 1678 and 2262).
  std::chrono::system_clock::time_point TimePoint() const;

  int Year() const;
  int Month() const;      // 1 to 12
  int Day() const;        // 1 to 31
  int DayOfYear() const;  // 1 to 366
  int DayOfWeek() const;  // Sunday is 0
  int Hour() const { return TimeOfDay().Hours(); }
  int Minute() const { return TimeOfDay().Minutes(); }
  int Second() const { return TimeOfDay().Seconds(); }
  int Millisecond() const { return TimeOfDay().Milliseconds(); }
  TimeSpan TimeOfDay() const;
  // Midnight at the start of the same day.
  DateTime Date() const;

  // Days, months and years move on the calendar and keep the time of day across a change to or from summer time. A
  // day that the new month lacks becomes its last.
  DateTime AddDays(double days) const;
  DateTime AddMonths(int months) const;
  DateTime AddYears(int years) const { return AddMonths(12 * years); }
  // The rest add elapsed time.
  DateTime AddHours(double hours) const { return *this + TimeSpan::FromHours(hours); }
  DateTime AddMinutes(double minutes) const { return *this + TimeSpan::FromMinutes(minutes); }
  DateTime AddSeconds(double seconds) const { return *this + TimeSpan::FromSeconds(seconds); }
  DateTime AddMilliseconds(double milliseconds) const { return *this + TimeSpan::FromMilliseconds(milliseconds); }
  DateTime operator+(TimeSpan span) const;
  DateTime operator-(TimeSpan span) const { return *this + -span; }
  // Elapsed time. To count calendar days use DaysSince: a local day may have 23 or 25 hours.
  TimeSpan operator-(const DateTime& other) const { return TimeSpan::FromTicks(utcTicks - other.utcTicks); }
  // Calendar days from the date of `earlier` to this date, each as its own kind shows it.
  int DaysSince(const DateTime& earlier) const;

  bool operator==(const DateTime& other) const { return utcTicks == other.utcTicks; }
  std::strong_ordering operator<=>(const DateTime& other) const { return utcTicks <=> other.utcTicks; }

  // Replaces runs of y, M, d, H, h (12-hour), m, s and f, padded with zeros to the run's length: "yyyy-MM-dd HH:mm:ss",
  // "M/d". MMM, MMMM, ddd and dddd are English names. Text between single quotes is copied.
  std::string Format(std::string_view pattern) const;
  // "2026-03-02T09:00:00Z" or "2026-03-02T11:00:00.25+02:00".
  std::string ToIso() const;
  std::string ToHttp() const;

 private:
  static DateTime AtInstant(std::int64_t utcTicks, DateTimeKind kind);
  static DateTime AtWallClock(std::int64_t wallTicks, DateTimeKind kind);
  std::int64_t WallTicks() const { return utcTicks + offsetTicks; }

  std::int64_t utcTicks = 0;  // since 1970-01-01 00:00 UTC
  std::int64_t offsetTicks = 0;
  DateTimeKind kind = DateTimeKind::Utc;
};

}  // namespace zembrel
