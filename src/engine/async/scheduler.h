#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/async/task.h"
#include "engine/core/clock.h"

namespace zembrel {

// The steps of one frame, in order. `FixedStep` runs once for every 0.02 s of game time.
enum class Phase { Input, FixedStep, Update, Tasks, Tweens, LateUpdate, Layout, Draw, EndOfFrame, Cleanup };

// In seconds. Thirty frames of 1/60 s must end whatever lasts 0.5 s, however their sum is rounded.
inline constexpr float kFrameTimeTolerance = 1e-4f;

// Frame time, the steps of a frame and the tasks that wait for either. The `World` owns it and runs its frames; game
// code uses `Time` and the functions of wait.h.
class Scheduler {
 public:
  static constexpr double kFixedStep = 0.02;
  // A longer frame (a stall, a minimised window) moves game time on by only this much.
  static constexpr double kLongestFrame = 1.0 / 3;

  explicit Scheduler(const Clock& clock);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;

  static Scheduler& Current();

  void RunFrame();
  // Calls `callback` at that step of every frame.
  Subscription On(Phase phase, std::function<void()> callback);
  // Completes in the first later frame in which `ready` says so. Cancellation and an error in `ready` fail it then.
  Task<> Wait(std::function<bool()> ready, CancellationToken token);
  // Completes after this frame has been drawn.
  Task<> WaitForEndOfFrame();

 private:
  friend struct Time;

  struct Waiter {
    std::function<bool()> ready;
    CancellationToken token;
    std::int64_t firstFrame;
    CompletionSource<> done;
  };

  void Run(Phase phase);
  // Each step sees the step as its delta, so that what sums `Time::Delta()` there counts game time at its rate.
  void RunFixedSteps();
  void ResumeWaiters();

  const Clock& clock;
  double lastSeconds;
  double scale = 1;
  double delta = 0;
  double unscaledDelta = 0;
  double time = 0;
  double unscaledTime = 0;
  double unstepped = 0;
  std::int64_t frame = 0;
  std::array<std::shared_ptr<CallbackList>, static_cast<int>(Phase::Cleanup) + 1> phases;
  std::vector<std::unique_ptr<Waiter>> waiters;
  std::vector<CompletionSource<>> endOfFrame;
};

// The running world's time. Seconds are game seconds unless they are called unscaled.
struct Time {
  // The game seconds of this frame; inside `Phase::FixedStep`, those of one step (`Scheduler::kFixedStep`).
  static float Delta() { return static_cast<float>(Scheduler::Current().delta); }
  static float UnscaledDelta() { return static_cast<float>(Scheduler::Current().unscaledDelta); }
  // From the start of the run to the start of this frame.
  static double Seconds() { return Scheduler::Current().time; }
  static double UnscaledSeconds() { return Scheduler::Current().unscaledTime; }
  static std::int64_t Frame() { return Scheduler::Current().frame; }
  // Game seconds to the real second; 0 suspends game time.
  static float Scale() { return static_cast<float>(Scheduler::Current().scale); }
  static void SetScale(float scale) { Scheduler::Current().scale = scale; }
  // The device's calendar time.
  static TimePoint Now() { return Scheduler::Current().clock.Now(); }
  static const Clock& GetClock() { return Scheduler::Current().clock; }
};

}  // namespace zembrel
