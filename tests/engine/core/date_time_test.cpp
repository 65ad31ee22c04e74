/*
 * Checks reading, writing and stepping of dates. The first tests run in the Berlin time zone,
 * whose summer time makes days of 23 and 25 hours; the others use UTC or the calendar alone.
 */
#include "engine/core/date_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/scoped_environment.h"

namespace zembrel {
namespace {

class DateTimeInBerlin : public testing::Test {
  test::ScopedEnvironment zone{"TZ", "Europe/Berlin"};
};

TEST_F(DateTimeInBerlin, ReadsIsoTextAndWritesItBack) {
  // Text without an offset is taken as local time, and one with a numeric offset is written back
  // in local time: 09:00:10 at -03:30 is 12:30:10 UTC, or 13:30:10 in Berlin.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z"},
      {"2026-03-02", "2026-03-02T00:00:00+01:00"},
      {"2026-07-02 09:30", "2026-07-02T09:30:00+02:00"},
      {"2026-03-02T09:00:10.250000099-0330", "2026-03-02T13:30:10.25+01:00"},
      {"2026-03-29T02:30:00", "2026-03-29T03:30:00+02:00"},        // skipped by summer time
      {"2026-10-25T02:30:00", "2026-10-25T02:30:00+02:00"},        // occurs twice
      {"2026-10-25T02:30:00+01:00", "2026-10-25T02:30:00+01:00"},  // the second time
      {"2026-10-25T12:00:00", "2026-10-25T12:00:00+01:00"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(DateTime::Parse(text).value().ToIso(), expected);
  }
  for (const char* text : {"", "2026-02-29", "2026-13-01", "2026-03-02T24:00", "2026-03-02T09:00Zx", "2026-03-02+1"}) {
    EXPECT_FALSE(DateTime::Parse(text)) << text;
  }
}

TEST_F(DateTimeInBerlin, CalendarStepsKeepTheTimeOfDayAndDurationsDoNot) {
  // Clocks go forward in the following night, so noon to noon is 23 hours and 24 hours lead to
  // 13:00.
  const DateTime before = DateTime::Local(2026, 3, 28, 12);
  EXPECT_EQ(before.AddDays(1).Hour(), 12);
  EXPECT_EQ(before.AddHours(24).Hour(), 13);
  EXPECT_EQ((before.AddDays(1) - before).TotalHours(), 23);
  EXPECT_EQ(before.AddDays(2).Date().DaysSince(before), 2);
  // February 2023 has no 31st, so the day becomes the 28th, whose midnight in Berlin is 23:00 UTC
  // the day before.
  EXPECT_EQ(DateTime::Local(2024, 3, 31).AddMonths(-13), DateTime::Utc(2023, 2, 27, 23));
}

TEST(DateTime, KnowsTheCalendarOnBothSidesOfTheEpoch) {
  EXPECT_EQ(DateTime::FromUnixMillis(-1).Format("ddd d MMMM yy h:mm:ss.fff 'sharp'"),
            "Wed 31 December 69 11:59:59.999 sharp");
  EXPECT_EQ(DateTime().AddMilliseconds(1.5).UnixMillis(), 1);
  EXPECT_EQ(DateTime::Utc(2024, 12, 31).DayOfYear(), 366);
  // Times outside the years 1 to 9999 are held at the nearest end.
  EXPECT_EQ(DateTime::FromUnixMillis(std::numeric_limits<std::int64_t>::max()).Format("yyyyMMdd"), "99991231");
  EXPECT_EQ(DateTime::MinValue().AddDays(-1).ToIso(), "0001-01-01T00:00:00Z");
  EXPECT_THROW(DateTime::Utc(2023, 2, 29), std::invalid_argument);
}

TEST(DateTime, ReadsAndWritesHttpDates) {
  const DateTime time = DateTime::Utc(2026, 3, 2, 9, 5, 7);
  EXPECT_EQ(time.ToHttp(), "Mon, 02 Mar 2026 09:05:07 GMT");
  EXPECT_EQ(DateTime::ParseHttp(time.ToHttp()), time);
  EXPECT_FALSE(DateTime::ParseHttp("Mon, 02 Mrz 2026 09:05:07 GMT"));
}

}  // namespace
}  // namespace zembrel
