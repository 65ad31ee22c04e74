// Lives that come back with time: the rule, and the game that gives them while it runs and when it opens.

#include "minigames/droviq/life_clock.h"

#include <limits>

#include "minigames/droviq/play_fixture.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr std::int64_t kMinute = 60'000;

TEST(LifeClock, GivesALifeEachPeriodUpToTheMostAndCountsDownToTheNext) {
  const LifeClock::Limits limits;  // five lives, thirty minutes
  constexpr std::int64_t start = 1'800'000'000'000;
  const struct {
    const char* name;
    int lives;
    std::int64_t elapsed;
    int earned;
    std::int64_t periodStart;  // from `start`; -1 for now
    float countDown;
  } cases[] = {
      {"just begun", 2, 0, 0, 0, 1800},
      {"a second before the life", 2, 30 * kMinute - 1000, 0, 0, 1},
      {"the life's moment", 2, 30 * kMinute, 1, 30 * kMinute, 1800},
      {"two and a quarter periods", 2, 75 * kMinute, 2, 60 * kMinute, 900},
      {"10:35 to 20:00 fills them", 2, 565 * kMinute, 3, -1, 0},
      {"one missing, more than a period", 4, 45 * kMinute, 1, -1, 0},
      {"full", 5, 600 * kMinute, 0, 0, 0},
      {"above the most", 7, 600 * kMinute, 0, 0, 0},
      {"a start a little ahead of this clock", 3, -2000, 0, 0, 1800},
      {"none for days", 0, 3 * 24 * 60 * kMinute, 5, -1, 0},
      {"a damaged count far below zero", -3, 600 * kMinute, 8, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LifeClock::Recovery owed = LifeClock::Recover(c.lives, start, start + c.elapsed, limits);
    EXPECT_EQ(owed.earned, c.earned);
    if (c.earned > 0) EXPECT_EQ(owed.periodStart, c.periodStart < 0 ? start + c.elapsed : start + c.periodStart);
    EXPECT_FLOAT_EQ(owed.countDown, c.countDown);
  }
  // A start at the range's end gives every life missing, and moves the period to now.
  const auto owed = LifeClock::Recover(1, std::numeric_limits<std::int64_t>::min(), start, limits);
  EXPECT_EQ(owed.earned, 4);
  EXPECT_EQ(owed.periodStart, start);
}

TEST(LifeClock, TheServicesLimitsHoldWhereTheyAreUsable) {
  const struct {
    int most;
    float minutes;
    int expectedMost;
    std::int64_t expectedPeriod;
  } cases[] = {
      {0, 0, 5, 30 * kMinute},  // missing
      {3, 0.5f, 3, 30'000},
      {-2, -10, 5, 30 * kMinute},
      {8, 0.001f, 8, 30 * kMinute},  // under a second
      {5, std::numeric_limits<float>::infinity(), 5, 30 * kMinute},
  };
  for (const auto& c : cases) {
    const LifeClock::Limits limits = LifeClock::LimitsOf(c.most, c.minutes);
    EXPECT_EQ(limits.mostLives, c.expectedMost) << c.most;
    EXPECT_EQ(limits.periodMillis, c.expectedPeriod) << c.minutes;
  }
}

class LifeClockInPlay : public test::DroviqPlay {
 protected:
  LifeClockInPlay() { PassDays(0); }
  static std::int64_t Now() { return social::NetworkNow().UnixMillis(); }
  std::int64_t PeriodStart() {
    Settle();
    return Await(social::GetLongValueAsync(PlayerDB_Droviq::lastLifeRecoveryTime()));
  }
  void SetPeriodStart(std::int64_t millis) {
    Await(social::SetValueAsync(PlayerDB_Droviq::lastLifeRecoveryTime(), realtime::Value(millis)));
    Settle();
  }
  float CountDown() { return Service<Timer>()->LifeRecoveryCountDown; }
  static void PassMinutes(double minutes) { PassDays(minutes / (24 * 60)); }
};

// Lives earned while the game was closed come in one write as it opens, with the period moved on by the periods used;
// the next comes as its period ends, and fills them, and full lives earn nothing more however long the game runs.
TEST_F(LifeClockInPlay, LivesEarnedWhileClosedComeAtTheStartInOneWriteAndTheNextAsItsPeriodEnds) {
  progress->Balance(social::Counter::Lives).Set(2);
  const std::int64_t start = Now() - 75 * kMinute;
  SetPeriodStart(start);
  Enter();
  Wait(1);
  EXPECT_EQ(Held(social::Counter::Lives), 4);
  ASSERT_EQ(progress->addedUpTo.size(), 1u) << "one write, and nothing given twice";
  EXPECT_EQ(progress->addedUpTo[0].amount, 2);
  EXPECT_EQ(progress->addedUpTo[0].most, 5);
  EXPECT_EQ(PeriodStart(), start + 60 * kMinute);
  EXPECT_NEAR(CountDown(), 15 * 60, 5);

  PassMinutes(15.5);
  Wait(1);
  EXPECT_EQ(Held(social::Counter::Lives), 5);
  ASSERT_EQ(progress->addedUpTo.size(), 2u);
  EXPECT_EQ(progress->addedUpTo[1].amount, 1);
  EXPECT_NEAR(static_cast<double>(PeriodStart()), static_cast<double>(Now()), 5000.0) << "full: the period stops";
  EXPECT_EQ(CountDown(), 0);

  PassMinutes(120);
  Wait(1);
  EXPECT_EQ(progress->addedUpTo.size(), 2u);
  EXPECT_EQ(Held(social::Counter::Lives), 5);
}

// A level started from full lives takes one and starts the period of the next there, by the network's clock: counted
// from the last time the lives were full, it would come back at once.
TEST_F(LifeClockInPlay, ALevelStartedFromFullLivesStartsThePeriodOfTheNextLife) {
  SetPeriodStart(Now() - 300 * kMinute);
  Enter();
  StartLevel(0);
  Wait(1);
  EXPECT_EQ(Held(social::Counter::Lives), 4);
  EXPECT_TRUE(progress->addedUpTo.empty());
  EXPECT_NEAR(static_cast<double>(PeriodStart()), static_cast<double>(Now()), 60'000.0);
  EXPECT_NEAR(CountDown(), 30 * 60, 60);
}

// The lives' window counts down to the next life while one is missing, and hides the countdown at the most. The
// service's limits set the most and the period.
TEST_F(LifeClockInPlay, TheLivesWindowCountsDownByTheServicesLimits) {
  Seed("env/maxLives", 3);
  Seed("env/lifeRecoveryMinutes", 10);
  progress->Balance(social::Counter::Lives).Set(1);
  SetPeriodStart(Now() - 4 * kMinute);
  Enter();
  Tap("Droviq_HomePanel/TopMenu/Lives");
  Wait(1);
  EXPECT_TRUE(IsVisible("GetMoreLivesPanel/Window/Next/Time"));
  EXPECT_EQ(TextOf("GetMoreLivesPanel/Window/Next/Time").substr(0, 3), "05:");
  PassMinutes(6 + 10);
  Wait(1);
  EXPECT_EQ(Held(social::Counter::Lives), 3);
  EXPECT_FALSE(IsVisible("GetMoreLivesPanel/Window/Next/Time"));
}

// A period of an hour or more counts its hours down too: 90 minutes begun 4 ago leave a little under 1:26:00.
TEST_F(LifeClockInPlay, TheLivesWindowShowsTheHoursOfALongPeriod) {
  Seed("env/lifeRecoveryMinutes", 90);
  progress->Balance(social::Counter::Lives).Set(1);
  SetPeriodStart(Now() - 4 * kMinute);
  Enter();
  Tap("Droviq_HomePanel/TopMenu/Lives");
  Wait(1);
  EXPECT_EQ(TextOf("GetMoreLivesPanel/Window/Next/Time").substr(0, 5), "1:25:");
}

}  // namespace
}  // namespace zembrel::minigames::droviq
