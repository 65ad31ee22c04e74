// 150 convex items dropped into a bin with four walls: the cost of each fixed step while they fall, tumble and settle,
// and the game time until every one of them is asleep. `Physics/Pile` solves them with the five passes that a heap of
// items takes in a game (Droviq's play field); `Physics/Pile/TenPasses` with the world's default.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/async/scheduler.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"
#include "percentile.h"
#include "support/physics/pile.h"

namespace zembrel {
namespace {

constexpr int kItems = 150;
constexpr int kPiles = 20;
constexpr int kSteps = 400;  // eight seconds

void Pile(benchmark::State& state, int solverPasses) {
  std::vector<double> stepMs;
  std::vector<double> movingStepMs;  // while any item is awake
  std::vector<double> restSeconds;
  for (auto _ : state) {
    VirtualClock clock;
    World world(clock);
    Random random(static_cast<int>(restSeconds.size()) + 1);
    const test::Pile pile = test::MakePile(random, kItems);
    auto& physics = Shared<PhysicsWorld>();
    physics.SetSolverPasses(solverPasses);
    double restedAt = -1;
    for (int step = 1; step <= kSteps; ++step) {
      clock.Advance(Scheduler::kFixedStep * (1 + 1e-6));
      const auto start = std::chrono::steady_clock::now();
      world.Tick();
      stepMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (restedAt < 0) movingStepMs.push_back(stepMs.back());
      if (restedAt < 0 && physics.AwakeBodies() == 0) restedAt = step * Scheduler::kFixedStep;
    }
    restSeconds.push_back(restedAt < 0 ? 1e9 : restedAt);
  }
  state.counters["step_p50_ms"] = Percentile(stepMs, 50);
  state.counters["step_p99_ms"] = Percentile(stepMs, 99);
  state.counters["step_max_ms"] = std::ranges::max(stepMs);
  state.counters["moving_p50_ms"] = Percentile(movingStepMs, 50);
  state.counters["rest_worst_s"] = std::ranges::max(restSeconds);
  state.counters["rest_median_s"] = Percentile(restSeconds, 50);
}

BENCHMARK_CAPTURE(Pile, heap, 5)->Name("Physics/Pile")->Iterations(kPiles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pile, default, PhysicsSettings::kDefaultSolverPasses)
    ->Name("Physics/Pile/TenPasses")
    ->Iterations(kPiles)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
