/*
 * Checks that a run's counts stay under the day of its first count, even when the clock passes
 * midnight.
 */
#include "boot/ad_break_counter.h"

#include "services/roads/named_entries.h"
#include "support/backend_test.h"

namespace zembrel::boot {
namespace {

class AdBreakCounterTest : public test::BackendTest {
 protected:
  static void SetClock(DateTime time) { Shared<VirtualClock>().SetNow(time.TimePoint()); }
};

TEST_F(AdBreakCounterTest, CountsFromNothingIntoTheDayOfTheFirstCountOfTheRun) {
  AddPlayer("Ann");
  SetClock(DateTime::Utc(2026, 1, 31, 23, 59));
  BackgroundToForegroundADLogger::Inc();
  Settle();
  SetClock(DateTime::Utc(2026, 2, 1, 0, 1));
  // Called by name, two minutes later and on the next day, this must add to the same count.
  EXPECT_TRUE(roads::CallStatic("ZembrelAssembly", "BackgroundToForegroundADLogger", "Inc"));
  Settle();
  // Both counts are here, the one from February included.
  EXPECT_EQ(Stored("backgroundToForegroundADShowTimes/20260131").AsInt(), 2);
  EXPECT_TRUE(Stored("backgroundToForegroundADShowTimes/20260201").IsNull());
}

}  // namespace
}  // namespace zembrel::boot
