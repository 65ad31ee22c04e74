// How long a player waits, on the embedded service.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "headless/headless_host.h"
#include "headless/temp_folder.h"
#include "launch/launch.h"
#include "ui/ui_stack.h"

namespace zembrel {
namespace {

constexpr double kFrameSeconds = 1.0 / headless::HeadlessHost::kFramesPerSecond;
// The splash, and the pause on the full bar.
constexpr double kFixedWaitSeconds = 2.5;

// From starting the process to its first frame, drawn off screen and written as a small picture.
void FirstFrame(benchmark::State& state) {
  const headless::TempFolder folder;
  const std::string command = fmt::format("echo 'shot {}/first.png 540' | '{}/zembrel-drive' 2>/dev/null",
                                          folder.Path().string(), ProgramFolder().string());
  const SystemClock clock;
  for (auto _ : state) {
    const double start = clock.Seconds();
    FILE* answers = popen(command.c_str(), "r");
    std::fgetc(answers);
    state.SetIterationTime(clock.Seconds() - start);
    while (std::fgetc(answers) != EOF) {
    }
    if (pclose(answers) != 0) state.SkipWithError("zembrel-drive could not draw");
  }
}

// From launch to the first panel, less the fixed waits. As in a window, a frame lasts at least a sixtieth of a second.
double TimeChain(const std::filesystem::path& dataFolder) {
  const SystemClock clock;
  headless::HeadlessHost host({.dataFolder = dataFolder}, clock.Now());
  launch::Launch();
  const auto stack = World::Current().FindComponent<ui::UIStack>();
  double seconds = 0;
  while (!stack->TopPanel() && seconds < headless::HeadlessHost::kPatience) {
    const double start = clock.Seconds();
    host.Frames();
    seconds += std::max(clock.Seconds() - start, kFrameSeconds);
  }
  host.Quit();
  return seconds - kFixedWaitSeconds;
}

void ChainForNewPlayer(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  for (auto _ : state) state.SetIterationTime(TimeChain(headless::TempFolder().Path()));
}

void ChainForReturningPlayer(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  const headless::TempFolder folder;
  TimeChain(folder.Path());
  for (auto _ : state) state.SetIterationTime(TimeChain(folder.Path()));
}

void Timed(benchmark::internal::Benchmark* run) { run->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5); }

BENCHMARK(FirstFrame)->Name("Startup/FirstFrame")->Apply(Timed);
BENCHMARK(ChainForNewPlayer)->Name("Startup/Chain/NewPlayer")->Apply(Timed);
BENCHMARK(ChainForReturningPlayer)->Name("Startup/Chain/ReturningPlayer")->Apply(Timed);

}  // namespace
}  // namespace zembrel
