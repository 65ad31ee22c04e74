// Convex items dropped into a bin with four walls: the cost of each fixed step while they fall, tumble and settle,
// the game time until every one of them is asleep, and the processor time of the whole process meanwhile, workers
// included. `Physics/Pile` solves 150 items with the five passes that a heap of items takes in a game (Droviq's play
// field), `Physics/Pile/300` twice as many, and `Physics/Pile/TenPasses` 150 with the world's default. Each round of
// piles is followed by the same piles straight on Bullet in a bare program on one thread (see bench/bare).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "against_bare.h"
#include "engine/async/scheduler.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"
#include "percentile.h"
#include "support/physics/pile.h"

namespace zembrel {
namespace {

constexpr int kPiles = 20;
constexpr int kSteps = 400;  // eight seconds
constexpr int kRounds = 3;

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Round {
  std::vector<double> stepMs;
  std::vector<double> restSeconds;
  double processorSeconds = 0;
};

Round EnginePiles(int items, int solverPasses) {
  Round round;
  for (int pileIndex = 0; pileIndex < kPiles; ++pileIndex) {
    VirtualClock clock;
    World world(clock);
    Random random(pileIndex + 1);
    const test::Pile pile = test::MakePile(random, items);
    auto& physics = Shared<PhysicsWorld>();
    physics.SetSolverPasses(solverPasses);
    double restedAt = -1;
    const double processorBefore = ProcessorSeconds();
    for (int step = 1; step <= kSteps; ++step) {
      clock.Advance(Scheduler::kFixedStep * (1 + 1e-6));
      const auto start = std::chrono::steady_clock::now();
      world.Tick();
      round.stepMs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (restedAt < 0 && physics.AwakeBodies() == 0) restedAt = step * Scheduler::kFixedStep;
    }
    round.processorSeconds += ProcessorSeconds() - processorBefore;
    round.restSeconds.push_back(restedAt < 0 ? 1e9 : restedAt);
  }
  return round;
}

Round BarePiles(int items, int solverPasses) {
  const auto figures = RunBare(fmt::format("bullet {} {} {} {}", items, kPiles, kSteps, solverPasses));
  return {figures.at("step_ms"), figures.at("rest_s"), figures.at("processor_s").at(0)};
}

// The median of the rounds' ratios, and the lowest and highest.
void ReportRatios(benchmark::State& state, const std::string& name, std::vector<double> ratios) {
  std::ranges::sort(ratios);
  state.counters[name] = ratios[ratios.size() / 2];
  state.counters[name + "_lo"] = ratios.front();
  state.counters[name + "_hi"] = ratios.back();
}

void Pile(benchmark::State& state, int items, int solverPasses) {
  std::vector<double> stepMs;
  std::vector<double> movingStepMs;  // while any item is awake
  std::vector<double> restSeconds;
  std::vector<double> processorRatios;
  std::vector<double> p99Ratios;
  std::vector<double> bareStepMs;
  std::vector<double> bareRestSeconds;
  double processorSeconds = 0;
  double bareProcessorSeconds = 0;
  for (auto _ : state) {
    const Round game = EnginePiles(items, solverPasses);
    const Round bare = BarePiles(items, solverPasses);
    stepMs.insert(stepMs.end(), game.stepMs.begin(), game.stepMs.end());
    restSeconds.insert(restSeconds.end(), game.restSeconds.begin(), game.restSeconds.end());
    bareStepMs.insert(bareStepMs.end(), bare.stepMs.begin(), bare.stepMs.end());
    bareRestSeconds.insert(bareRestSeconds.end(), bare.restSeconds.begin(), bare.restSeconds.end());
    processorSeconds += game.processorSeconds;
    bareProcessorSeconds += bare.processorSeconds;
    processorRatios.push_back(game.processorSeconds / bare.processorSeconds);
    p99Ratios.push_back(Percentile(game.stepMs, 99) / Percentile(bare.stepMs, 99));
    // The steps of each pile until it rests.
    for (size_t pile = 0; pile < game.restSeconds.size(); ++pile) {
      const auto first = game.stepMs.begin() + static_cast<std::ptrdiff_t>(pile * kSteps);
      const auto moving = std::min<double>(game.restSeconds[pile] / Scheduler::kFixedStep, kSteps);
      movingStepMs.insert(movingStepMs.end(), first, first + static_cast<std::ptrdiff_t>(moving));
    }
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["step_p50_ms"] = Percentile(stepMs, 50);
  state.counters["step_p99_ms"] = Percentile(stepMs, 99);
  state.counters["step_max_ms"] = std::ranges::max(stepMs);
  state.counters["moving_p50_ms"] = Percentile(movingStepMs, 50);
  state.counters["rest_worst_s"] = std::ranges::max(restSeconds);
  state.counters["rest_median_s"] = Percentile(restSeconds, 50);
  state.counters["processor_s"] = processorSeconds / rounds;
  state.counters["bare_step_p50_ms"] = Percentile(bareStepMs, 50);
  state.counters["bare_step_p99_ms"] = Percentile(bareStepMs, 99);
  state.counters["bare_rest_worst_s"] = std::ranges::max(bareRestSeconds);
  state.counters["bare_processor_s"] = bareProcessorSeconds / rounds;
  ReportRatios(state, "x_processor", processorRatios);
  ReportRatios(state, "x_step_p99", p99Ratios);
}

BENCHMARK_CAPTURE(Pile, heap, 150, 5)->Name("Physics/Pile")->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pile, heap300, 300, 5)->Name("Physics/Pile/300")->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pile, default, 150, PhysicsSettings::kDefaultSolverPasses)
    ->Name("Physics/Pile/TenPasses")
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
