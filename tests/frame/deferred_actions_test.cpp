/*
 * Checks work that is put off: to the end of a frame or fixed update, by a delay, or until
 * repeated requests have settled. The fixture's `Activing` component must be active for the
 * end-of-frame actions to run. The debounced calls belong to a `Ringer`, which records when it was
 * rung, and disposing it stops them. Time is advanced by `Frames`, `Wait` and `Await`, so nothing
 * deferred is expected before one of these.
 */
#include "frame/deferred_actions.h"

#include "engine/async/wait.h"
#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "frame/activing.h"
#include "frame/life_cycle.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

class Ringer : public MyCachedMono {
 public:
  // `Ring` is registered by name because `DebouncingInvoke` is given the string "Ring", not a
  // function.
  static void Describe(Fields<Ringer>& f) { f.Base<MyCachedMono>().Method("Ring", &Ringer::Ring); }
  std::vector<double> rungAt;

 protected:
  void Refresh() override {}

 private:
  void Ring() { rungAt.push_back(Time::Seconds()); }
};
ZEMBREL_COMPONENT(Ringer);

// A cancelled token ends the coroutine at the delay, before the count. `finished` is a plain
// pointer and must outlive the task.
Task<> Countdown(CancellationToken token, int* finished) {
  co_await Delay(0.2f, token);
  ++*finished;
}

class DeferredActions : public test::EngineTest {
 protected:
  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  std::vector<std::string> ran;
};

TEST_F(DeferredActions, ActionsAtTheEndOfAFrameRunTogetherAndNotOnceTheClockIsOff) {
  Frames(1);
  DoActionEndOfFrame([this] { ran.push_back("first"); });
  DoActionEndOfFrame([this] { ran.push_back("second"); });
  DoActionEndOfFixedUpdate([this] { ran.push_back("fixed"); });
  EXPECT_TRUE(ran.empty());
  Frames(1);
  // The fixed action may or may not fall into this frame, so it is allowed but not required until
  // two frames later.
  EXPECT_THAT(ran, testing::IsSupersetOf({"first", "second"}));
  Frames(2);
  EXPECT_THAT(ran, testing::UnorderedElementsAre("first", "second", "fixed"));

  DoActionEndOfFrame([this] { ran.push_back("late"); });
  // Switching the object off drops the action already queued: the list stays at three.
  activing->GetObject().SetActive(false);
  Frames(2);
  EXPECT_EQ(ran.size(), 3u);
}

TEST_F(DeferredActions, AWaitedActionRunsOnceUnlessItsSourceIsCancelledFirst) {
  const auto [waiting, source] = DoActionWaitTime([this] { ran.push_back("waited"); }, 0.1f);
  const auto [never, cancelled] = DoActionWaitTime([this] { ran.push_back("never"); }, 0.1f);
  cancelled.Cancel();
  // Cancelling completes the task at once: its result throws without a frame having passed.
  EXPECT_THROW(never.Result(), Cancelled);
  Await(waiting);
  EXPECT_THAT(ran, ElementsAre("waited"));
  EXPECT_FALSE(source.IsCancelled());
}

TEST_F(DeferredActions, RepeatedDebouncedCallsLeaveOneDueAfterTheLastRequest) {
  const Ref<Ringer> ringer = Object::Create("Bell")->Add<Ringer>();
  Frames(1);
  const double start = Time::Seconds();
  DebouncingInvoke(*ringer, "Ring", 0.5f);
  // 0.3 s is short of the 0.5 s delay, so the first request is still pending when the second
  // restarts the delay. The ring comes about 0.8 s after `start`; without the restart it would
  // come at 0.5.
  Wait(0.3);
  const double last = Time::Seconds();
  DebouncingInvoke(*ringer, "Ring", 0.5f);
  Wait(1);
  ASSERT_EQ(ringer->rungAt.size(), 1u);
  EXPECT_NEAR(ringer->rungAt[0] - last, 0.5, 0.03);
  EXPECT_GT(ringer->rungAt[0] - start, 0.75);

  // The same `handle` is passed both times, which lets the second call cancel the first routine:
  // one countdown finishes, not two.
  CancellationSource handle;
  int finished = 0;
  const auto routine = [&finished](CancellationToken token) { return Countdown(std::move(token), &finished); };
  DebouncingCoroutine(*ringer, handle, routine);
  DebouncingCoroutine(*ringer, handle, routine);
  Wait(0.5);
  EXPECT_EQ(finished, 1);

  // Disposing a frame component stops what it left pending.
  DebouncingInvoke(*ringer, "Ring", 0.1f);
  DebouncingCoroutine(*ringer, handle, routine);
  ringer->TryDispose();
  Wait(0.5);
  EXPECT_EQ(ringer->rungAt.size(), 1u);
  EXPECT_EQ(finished, 1);
}

TEST_F(DeferredActions, TheClockGivesUnixMillisecondsAndAShortLocalText) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2024, 3, 5, 7, 4, 9).TimePoint());
  // Month, day and time parts are not padded with zeros.
  EXPECT_EQ(GetTimeInfoForNow(), "2024-3-5 7h:4m:9s");
  EXPECT_EQ(GetTimestampForNow(), 1709622249000);

  // No timer has been started, so nothing is logged.
  StopTimerAndShow("none");
  EXPECT_TRUE(TakeLog(LogLevel::Info).empty());
  StartTimer();
  StopTimerAndShow("load");
  // Stopping again without a new start logs the same line once more.
  StopTimerAndShow("load");
  const auto lines = TakeLog(LogLevel::Info);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_THAT(lines[0], testing::MatchesRegex(R"(\[ load \] 耗时: [0-9]+ 毫秒)"));
}

}  // namespace
}  // namespace zembrel::frame
