// The game's reminders: when each falls due, read on a clock that moves only when told to.
#include "engine/core/clock.h"
#include "minigames/spindrel/local_notifications.h"

#include <gtest/gtest.h>

namespace zembrel::spindrel {
namespace {

using Repeat = LocalNotificationRepeatType;

// Checks when reminders fall due by running the notification service against a virtual clock that
// starts at local noon on 10 March 2027. The service turns its entries into pending notifications
// in the center, where the tests read them. Time passes only through Advance, so the expected
// dates are fixed.
class Reminders : public testing::Test {
 protected:
  Reminders() : clock(DateTime::Local(2027, 3, 10, 12, 0).TimePoint()) {}

  DateTime DueOf(const std::string& time, Repeat repeat = Repeat::EveryDay) {
    // A test may call this several times, so reminders from the call before must go, or the first
    // pending one could be stale.
    center.CancelAll();
    LocalNotificationService service({{"Come back!", time, repeat, "click"}}, clock, center);
    service.Begin();
    // A skipped entry leaves nothing pending; the minimum date then fails the comparison instead
    // of indexing an empty list.
    return center.Pending().empty() ? DateTime::MinValue() : center.Pending()[0].due;
  }

  VirtualClock clock;
  NotificationCenter center;
};

TEST_F(Reminders, ATimeAlreadyPastIsDueTomorrowAndOneToComeIsDueToday) {
  const struct {
    const char* time;
    DateTime due;
  } cases[] = {
      {"09:30", DateTime::Local(2027, 3, 11, 9, 30)},
      {"18:00", DateTime::Local(2027, 3, 10, 18, 0)},
      {"2027-03-09 20:00", DateTime::Local(2027, 3, 10, 20, 0)},
      {"2027-04-01T08:00", DateTime::Local(2027, 4, 1, 8, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(DueOf(c.time), c.due) << c.time;
}

TEST_F(Reminders, EntriesWithoutAMessageOrAReadableTimeAreSkipped) {
  LocalNotificationService service({{"", "18:00", Repeat::EveryDay, ""},
                                    {"A", "", Repeat::EveryDay, ""},
                                    {"B", "teatime", Repeat::EveryDay, ""},
                                    {"C", "25:00", Repeat::EveryDay, ""},
                                    {"D", "18:00", Repeat::EveryHour, "click"}},
                                   clock, center);
  service.Begin();
  ASSERT_EQ(center.Pending().size(), 1);
  EXPECT_EQ(center.Pending()[0].msg, "D");
  EXPECT_EQ(center.Pending()[0].soundName, "click");
  service.End();
  EXPECT_TRUE(center.Pending().empty());
}

TEST_F(Reminders, ADueReminderShowsOnceAndARepeatingOneMovesPastTheMissedTimes) {
  DueOf("13:00", Repeat::EveryHour);
  EXPECT_TRUE(center.TakeDue(DateTime::Local(clock.Now())).empty());
  // From 12:00 to 15:30 the hourly reminder passes 13:00, 14:00 and 15:00, yet it is handed out
  // once and next falls due at 16:00.
  clock.Advance(TimeSpan::FromHours(3.5).TotalSeconds());
  const DateTime now = DateTime::Local(clock.Now());
  EXPECT_EQ(center.TakeDue(now).size(), 1);
  EXPECT_TRUE(center.TakeDue(now).empty());
  EXPECT_EQ(center.Pending()[0].due, DateTime::Local(2027, 3, 10, 16, 0));
}

}  // namespace
}  // namespace zembrel::spindrel
