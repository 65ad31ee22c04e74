/*
 * Exercises tasks that run under a name: debounced, throttled, repeatable, scheduled and numbered
 * ones, and one that cannot be stopped. Most jobs come from Working, which wraps the Work
 * coroutine, so a job that reaches its end adds one to the fixture's counter and a cancelled one
 * does not. The tests compare two views of the same task: IsRunning tells whether a name is taken,
 * while the returned handle tells how that one start ended, with Result throwing Cancelled after a
 * stop.
 */
#include "frame/my_async.h"

#include "engine/async/scheduler.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

// Waits, cancellably, unless `stubborn`.
Task<> Work(float seconds, CancellationSource source, bool stubborn, int* finished) {
  // A stubborn job waits on a default token rather than its source's, so cancelling the source
  // does not cut the wait short and the increment below still happens.
  co_await MyAsync::Delay(seconds, stubborn ? CancellationToken() : source.Token());
  ++*finished;
}

// The delay before the throw keeps the name taken for longer than the one frame after which the
// throttling test checks that this task still runs.
Task<> Fail(CancellationSource) {
  co_await MyAsync::Delay(0.1f);
  throw InvalidOperation("the job broke");
}

class NamedTasks : public test::EngineTest {
 protected:
  // The job points into the fixture through `this`, so it must not outlive the test. Work takes
  // its arguments by value, so the coroutine does not need the lambda once it has started.
  MyAsync::Job Working(float seconds, bool stubborn = false) {
    return [this, seconds, stubborn](CancellationSource source) {
      return Work(seconds, std::move(source), stubborn, &finished);
    };
  }
  // Fixed steps from now until the condition holds.
  int StepsUntil(const std::function<bool()>& condition) {
    int steps = 0;
    const Subscription count = Scheduler::Current().On(Phase::FixedStep, [&] { ++steps; });
    RunUntil(condition);
    return steps;
  }

  MyAsync& tasks = MyAsync::Its();
  int finished = 0;
};

TEST_F(NamedTasks, ADebouncedStartCancelsTheRunningTaskAndTheNameLastsUntilTheNewOneEnds) {
  const Task<> first = tasks.StartDebouncing("Save", Working(1));
  const Task<> second = tasks.StartDebouncing("Save", Working(0.1f));
  // No frame has run since the second start, so the cancellation has to happen inside that call.
  ASSERT_TRUE(first.IsDone());
  EXPECT_THROW(first.Result(), Cancelled);
  EXPECT_TRUE(tasks.IsRunning("Save"));
  Await(second);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(tasks.IsRunning("Save"));
}

TEST_F(NamedTasks, AThrottledStartIsDroppedWhileTheNameRunsAndRunsAgainHoweverTheFirstEnded) {
  struct Case {
    const char* ending;
    MyAsync::Job first;
  };
  for (const Case& c : {Case{"normally", Working(0.1f)}, Case{"in an error", Fail}}) {
    bool droppedRan = false;
    const Task<> running = tasks.StartThrottling("Revive", c.first);
    // This job would be done at once if it ran, so the handle looks finished either way. Only the
    // flag shows whether the job was called.
    const Task<> dropped = tasks.StartThrottling("Revive", [&](const CancellationSource&) {
      droppedRan = true;
      return Task<>();
    });
    Frames(1);
    EXPECT_TRUE(dropped.IsDone()) << c.ending;
    EXPECT_FALSE(running.IsDone()) << c.ending;
    // The second case ends in an exception, so the wait looks at IsDone alone and the outcome is
    // taken afterwards through Failure.
    RunUntil([&] { return running.IsDone(); });
    (void)running.Failure();
    EXPECT_FALSE(droppedRan) << c.ending;

    // The first case's own job has already added one, so the count starts afresh before the name
    // is used again.
    finished = 0;
    Await(tasks.StartThrottling("Revive", Working(0.02f)));
    EXPECT_EQ(finished, 1) << c.ending;
  }
}

TEST_F(NamedTasks, RepeatableTasksRunSideBySideAndStopTogether) {
  std::vector<Task<>> started;
  for (int i = 0; i < 3; ++i) started.push_back(tasks.StartRepeatable("AnimBottomMatrix", Working(1)));
  // This name begins with the repeatable one's letters, to show that StopRepeatable does not go by
  // a bare prefix.
  const Task<> other = tasks.StartDebouncing("AnimBottomMatrixGlow", Working(0.1f));
  std::vector<std::int64_t> numbers;
  for (int n = 1; n < 10000 && numbers.size() < 3; ++n) {
    // A repeatable task is listed under its name, a dot and a number. The test does not know the
    // numbers, so it probes upwards until three are found.
    if (tasks.IsRunning("AnimBottomMatrix." + std::to_string(n))) numbers.push_back(n);
  }
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_LT(numbers[0], numbers[1]);
  EXPECT_LT(numbers[1], numbers[2]);

  tasks.StopRepeatable("AnimBottomMatrix");
  for (const Task<>& task : started) EXPECT_THROW(task.Result(), Cancelled);
  EXPECT_TRUE(tasks.IsRunning("AnimBottomMatrixGlow"));
  Await(other);
}

TEST_F(NamedTasks, ASchedulesRunsCountInFixedSteps) {
  struct Case {
    float delay;
    float interval;
    // Zero sets no limit: the second case goes on until it is stopped.
    int times;
    std::vector<int> runAtStep;  // the fixed steps after the start at which the job ran
    bool endsByItself;
  };
  // A second is 51 fixed steps: 50 steps of 0.02 add up to just under 1 in floats.
  for (const Case& c : {Case{0, 1, 3, {0, 51, 102}, true}, Case{0.5f, 0.2f, 0, {25, 36, 47, 58}, false}}) {
    int step = 0;
    std::vector<int> runs;
    // Counting begins before the schedule starts, so a run recorded at step 0 happened before the
    // first counted step. In the second case 0.5 seconds end at step 25, and the 0.2 second
    // interval then takes 11 steps, giving 36, 47 and 58.
    const Subscription count = Scheduler::Current().On(Phase::FixedStep, [&] { ++step; });
    const Task<> schedule =
        tasks.StartSchedule("SavingStatus", c.delay, c.interval, [&] { runs.push_back(step); }, c.times);
    RunUntil([&] { return runs.size() == c.runAtStep.size(); });
    EXPECT_EQ(runs, c.runAtStep);
    if (c.endsByItself) {
      Await(schedule);
    } else {
      // The job holds references to this round's locals, so an endless schedule has to be over
      // before the round ends.
      tasks.Stop("SavingStatus");
      EXPECT_THROW(schedule.Result(), Cancelled);
    }
    EXPECT_FALSE(tasks.IsRunning("SavingStatus"));
  }
}

TEST_F(NamedTasks, AStaleTaskNeverStopsTheNewerTaskOfItsName) {
  // The first ignores its cancellation and ends while the second still runs.
  const Task<> stale = tasks.StartDebouncing("Anim", Working(0.1f, true));
  const Task<> newer = tasks.StartDebouncing("Anim", Working(0.5f));
  Await(stale);
  EXPECT_TRUE(tasks.IsRunning("Anim"));

  // An owner destroyed after a later start took the name stops nothing either.
  const Ref<Object> owner = Object::Create("Owner");
  const Task<> bound = tasks.StartDebouncing("Bound", Working(1), owner);
  const Task<> reused = tasks.StartDebouncing("Bound", Working(0.5f));
  owner->Destroy();
  // The owner is gone only after the frame ends; checked sooner, the name would prove nothing.
  Frames(1);
  EXPECT_TRUE(tasks.IsRunning("Bound"));
  Await(newer);
  Await(reused);
  // It was the later start that cancelled this one, before its owner was destroyed.
  EXPECT_THROW(bound.Result(), Cancelled);
}

TEST_F(NamedTasks, DestroyingTheBoundObjectOrStoppingReachesTheAwaiterAtOnce) {
  const Ref<Object> panel = Object::Create("Panel");
  const Task<> bound = tasks.StartDebouncing("Countdown", Working(1), panel);
  Wait(0.1);
  panel->Destroy();
  Frames(1);  // destruction completes when the frame ends
  ASSERT_TRUE(bound.IsDone());
  EXPECT_THROW(bound.Result(), Cancelled);
  EXPECT_FALSE(tasks.IsRunning("Countdown"));

  std::string key;
  // StartNew writes the name it made up into `key`, which then works with IsRunning and Stop like
  // a chosen one.
  const Task<> numbered = tasks.StartNew(Working(1), key);
  const Task<> named = tasks.StartDebouncing("Other", Working(1));
  EXPECT_TRUE(tasks.IsRunning(key));
  tasks.Stop(key);
  EXPECT_FALSE(tasks.IsRunning(key));
  EXPECT_THROW(numbered.Result(), Cancelled);
  tasks.Stop("nothing of that name");
  tasks.StopAll();
  EXPECT_THROW(named.Result(), Cancelled);
  EXPECT_FALSE(tasks.IsRunning("Other"));
  EXPECT_EQ(finished, 0);
}

TEST_F(NamedTasks, AnUnstoppableTaskRunsToItsEnd) {
  // This start takes no name and its job receives no source, so StopAll has nothing to reach it
  // by.
  const Task<> plain = MyAsync::StartUnstoppable([this] { return Work(0.1f, {}, true, &finished); });
  tasks.StopAll();
  Await(plain);
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace zembrel::frame
