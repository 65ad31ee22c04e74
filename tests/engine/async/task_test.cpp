/*
 * Drives coroutine tasks and observables one frame at a time and checks when waits end, in what
 * order callbacks run and which errors come out. Time comes from a clock that the tests move, so a
 * wait in seconds is a fixed number of frames at 60 a second. A test starts a task, runs frames
 * and then reads IsDone or Result, where an error thrown inside the task comes out; TakeUnhandled
 * gives the faults of forgotten tasks. Observables call their subscribers within Emit or Set, so
 * only Debounce needs frames to pass.
 */
#include "engine/async/observable_ops.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using Tasks = WorldTest;
using Observables = WorldTest;

Task<int> After(int frames, int value) {
  co_await DelayFrames(frames);
  co_return value;
}

template <class E>
Task<> FailAfter(int frames, E error) {
  co_await DelayFrames(frames);
  throw error;
}

TEST_F(Tasks, AWaitLastsWholeFramesAndAtLeastOne) {
  // Waits are rounded up to whole frames of 1/60 s: 20 ms is 1.2 frames and takes 2, and 0 ms
  // still takes 1.
  for (const auto [milliseconds, frames] : {std::pair{0, 1}, {1, 1}, {20, 2}, {500, 30}, {1000, 60}}) {
    const Task<> wait = DelayMs(milliseconds);
    // For a wait of one frame this runs none, so the next check shows that even 0 ms is not over
    // at once.
    RunFrames(frames - 1);
    EXPECT_FALSE(wait.IsDone()) << milliseconds;
    RunFrames(1);
    EXPECT_TRUE(wait.IsDone()) << milliseconds;
  }
}

TEST_F(Tasks, SuspendedGameTimeHoldsOnlyScaledWaits) {
  Time::SetScale(0);
  const Task<> scaled = Delay(0.1f);
  const Task<> unscaled = DelayUnscaled(0.1f);
  // 0.1 s is 6 frames, so ten would end both waits if game time were moving.
  RunFrames(10);
  EXPECT_FALSE(scaled.IsDone());
  EXPECT_TRUE(unscaled.IsDone());
}

Task<> TakeTurn(bool* busy, int* turns) {
  // The condition has to be tested right before each waiter resumes. If both waiters were tested
  // first and resumed afterwards, both would find the flag down and turns would reach 2.
  co_await WaitUntil([busy] { return !*busy; });
  *busy = true;
  ++*turns;
}

// Code of the fixed phase that sums the delta must count game time, whatever the frame rate: at 60 frames a second
// the frame's delta there would count 50 steps of 1/60 s a second, five sixths of the time.
TEST_F(Tasks, InsideTheFixedPhaseTheDeltaIsOneStepSoItsSumKeepsToGameTime) {
  struct Case {
    int framesPerSecond;
    float scale;
  };
  for (const auto [framesPerSecond, scale] : {Case{60, 1}, Case{30, 1}, Case{144, 1}, Case{60, 0.5f}}) {
    Time::SetScale(scale);
    const double start = Time::Seconds();
    double fixed = 0;
    double updates = 0;
    const Subscription step = Scheduler::Current().On(Phase::FixedStep, [&] { fixed += Time::Delta(); });
    const Subscription update = Scheduler::Current().On(Phase::Update, [&] { updates += Time::Delta(); });
    for (int frame = 0; frame < 10 * framesPerSecond; ++frame) {
      clock.Advance(1.0 / framesPerSecond);
      world->Tick();
    }
    const double gameTime = Time::Seconds() - start;
    EXPECT_NEAR(gameTime, 10 * scale, 1e-6) << framesPerSecond;
    // Part of a step may still be waiting for its turn when the frames end, hence a margin of 1.5
    // steps. Summing frame deltas at 60 frames a second would miss by far more: about 8.3 s
    // instead of 10.
    EXPECT_NEAR(fixed, gameTime, 1.5 * Scheduler::kFixedStep) << framesPerSecond << " frames a second at " << scale;
    EXPECT_NEAR(updates, gameTime, 1e-3) << framesPerSecond << " frames a second at " << scale;
  }
}

TEST_F(Tasks, WaitUntilSeesWhatTheWaiterBeforeItDid) {
  bool busy = false;
  int turns = 0;
  TakeTurn(&busy, &turns).Forget();
  TakeTurn(&busy, &turns).Forget();
  RunFrames(3);
  EXPECT_EQ(turns, 1);
}

TEST_F(Tasks, CombinatorsGiveValuesAndTheFirstToEnd) {
  // Results keep the order of the arguments, not of finishing: 10 stands first although it comes
  // two frames after 20.
  const auto all = WhenAll(std::vector{After(3, 10), After(1, 20)});
  // The result is the index of the task that ends first, here the second one after 2 frames, hence
  // 1.
  const auto any = WhenAny(After(3, 0), DelayFrames(2));
  // The error is thrown in frame 1, but WhenAll holds it back until the other task has ended in
  // frame 3.
  const auto failed = WhenAll(FailAfter(1, KeyNotFound("k")), After(3, 0));
  RunFrames(2);
  EXPECT_EQ(any.Result(), 1);
  EXPECT_FALSE(failed.IsDone());
  RunFrames(1);
  EXPECT_THAT(all.Result(), ElementsAre(10, 20));
  EXPECT_THROW(failed.Result(), KeyNotFound);
}

TEST_F(Tasks, TimeoutAndCancellationAbandonTheWaitButNotTheWork) {
  const CancellationSource source;
  const Task<int> work = After(30, 7);
  const auto timed = Timeout(work, 0.1f);
  // The linked source is a temporary that is gone after this line, so its token has to keep the
  // link to the outer source working by itself.
  const auto cancelled = WithCancellation(work, CancellationSource::Linked(source.Token()).Token());
  const auto delay = Delay(5, source.Token());
  Timeout(FailAfter(20, Error("late")), 0.1f).Forget();
  source.Cancel();
  RunFrames(30);
  EXPECT_THROW(timed.Result(), TimedOut);
  EXPECT_THROW(cancelled.Result(), Cancelled);
  EXPECT_THROW(delay.Result(), Cancelled);
  EXPECT_EQ(work.Result(), 7);
}

TEST_F(Tasks, OnlyRealFaultsOfForgottenTasksAreReported) {
  FailAfter(1, Cancelled()).Forget();
  FailAfter(1, ObjectDestroyed()).Forget();
  FailAfter(1, TimedOut()).Forget();
  FailAfter(1, Offline("offline")).Forget();
  FailAfter(1, InvalidArgument("fault")).Forget();
  RunFrames(1);
  EXPECT_THAT(TakeUnhandled(), ElementsAre("fault"));
}

TEST_F(Observables, CallbacksMaySubscribeAndDisposeWhileTheyRun) {
  Subject<int> subject;
  std::vector<std::string> heard;
  Subscription first, second, late;
  first = subject.Subscribe([&](int value) {
    // The closure disposes its own subscription and then goes on using its captures, so disposing
    // must not destroy a callback that is still running.
    first.Dispose();
    second.Dispose();
    // A subscriber added during an emission waits for the next one: "late" hears 2 but not 1.
    late = subject.Subscribe([&](int next) { heard.push_back(fmt::format("late {}", next)); });
    heard.push_back(fmt::format("first {}", value));
  });
  second = subject.Subscribe([&] { heard.push_back("second"); });
  subject.Emit(1);
  subject.Emit(2);
  EXPECT_THAT(heard, ElementsAre("first 1", "late 2"));
}

TEST_F(Observables, APropertyReplaysAndOperatorsCountForEachSubscriber) {
  Property<int> property(1);
  // Both subscribers share this observable, yet each has its own counts: Skip drops the replayed
  // 1, then Take lets 2 and 3 through.
  const Observable<int> middle = Take(Skip(property, 1), 2);
  std::vector<int> all, first, second, settled;
  Subscriptions watches;
  watches.Add(property.Subscribe([&](int value) { all.push_back(value); }));
  watches.Add(middle.Subscribe([&](int value) { first.push_back(value); }));
  watches.Add(middle.Subscribe([&](int value) { second.push_back(value); }));
  watches.Add(Debounce(property, 0.1f).Subscribe([&](int value) { settled.push_back(value); }));
  // Setting a value equal to the current one emits nothing, so the first 1 and the second 2 are
  // not heard.
  for (const int value : {1, 2, 2, 3, 4}) property.Set(value);
  RunFrames(10);
  EXPECT_THAT(all, ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(first, ElementsAre(2, 3));
  EXPECT_EQ(second, first);
  EXPECT_THAT(settled, ElementsAre(4));
  EXPECT_EQ(property.Next().Result(), 4);
}

TEST_F(Observables, EverySubscriberEndsOnTheValueThatAnotherHasCorrectedItTo) {
  Property<int> lives(3);
  std::vector<int> shown;
  // Set(9) calls this first, and it sets 5 from inside the emission. The label then hears 5 and
  // must not get the outdated 9 afterwards. Setting 5 again changes nothing, which ends the
  // recursion.
  const Subscription cap = lives.Subscribe([&](int value) { lives.Set(std::min(value, 5)); });
  const Subscription label = lives.Subscribe([&](int value) { shown.push_back(value); });
  lives.Set(9);
  EXPECT_THAT(shown, ElementsAre(3, 5));
}

}  // namespace
}  // namespace zembrel
