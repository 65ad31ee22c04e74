/*
 * Checks the weekly countdown text, the week's key and the next change of week against fixed times
 * around Monday 9 March 2026 at 08:00 UTC, and then whether a moment lies within an event period.
 * The countdown reads a fake network clock, the period check the shared virtual clock.
 */
#include "social/game/weekly/weekly_user_leaderboard.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using EventCountdownTest = test::SocialTest;

TEST_F(EventCountdownTest, CountsToMondayAtEightWhenTheWeekTurns) {
  const struct {
    DateTime now;
    const char* text;
    const char* week;
    int turnsOnDay;
  } cases[] = {
      {DateTime::Utc(2026, 3, 7, 7, 59, 59), "2 days", "2026-10", 9},
      {DateTime::Utc(2026, 3, 7, 8), "2d 0h", "2026-10", 9},
      {DateTime::Utc(2026, 3, 8, 8), "1d 0h", "2026-10", 9},
      {DateTime::Utc(2026, 3, 8, 23), "09:00:00", "2026-10", 9},
      {DateTime::Utc(2026, 3, 9, 7, 59, 59), "00:00:01", "2026-10", 9},
      {DateTime::Utc(2026, 3, 9, 8), "7 days", "2026-11", 16},
  };
  StartRoot();
  const auto clock = std::make_shared<FakeNetworkTimestamp>();
  Container::NetworkTimestamp().SetInstance(clock);
  const Ref<Object> label = Build(R"(<Text><EventCountdownText/><EventCountdownTimer eventCountDownText="."/></Text>)");
  const auto timer = label->Get<EventCountdownTimer>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now.ToIso());
    clock->SetFakeTime(c.now);
    // Called after each change of the clock, as the label is read straight away.
    timer->RefreshTimer(kWeeklyOpenDays);
    EXPECT_EQ(label->Get<Text>()->GetText(), c.text);
    EXPECT_EQ(EventWeekKey(c.now), c.week);
    EXPECT_EQ(NextWeekChange(c.now), DateTime::Utc(2026, 3, c.turnsOnDay, 8));
  }

  // The clock still stands at the last case, Monday at 08:00, so this check has to follow the
  // loop.
  timer->RefreshTimer(OpenDays{5, 6});
  EXPECT_EQ(label->Get<Text>()->GetText(), "Finished");
}

TEST_F(EventCountdownTest, ALocalPeriodGoesByTheDevicesSummerTime) {
  const test::ScopedEnvironment zone("TZ", "Europe/Berlin");
  const DateTime now = DateTime::Utc(2026, 7, 1, 9, 30);
  Shared<VirtualClock>().SetNow(now.TimePoint());
  // The period runs from 10:00 to 11:00 UTC and it is 09:30. One hour of summer time makes that
  // 10:30, inside the period; Berlin's full offset of two hours would make it 11:30, past the end.
  const std::int64_t start = now.AddMinutes(30).UnixMillis();
  const std::int64_t end = now.AddMinutes(90).UnixMillis();
  EXPECT_FALSE(CheckIsDuringEvent(start, end, true));
  EXPECT_TRUE(CheckIsDuringEvent(start, end, false));
}

}  // namespace
}  // namespace zembrel::social
