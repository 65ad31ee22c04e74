// How long a player waits, on the embedded service.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "headless/headless_host.h"
#include "launch/launch.h"
#include "os/temp_folder.h"
#include "platform/database.h"
#include "ui/ui_stack.h"

namespace zembrel {
namespace {

constexpr double kFrameSeconds = 1.0 / headless::HeadlessHost::kFramesPerSecond;
constexpr double kSplashSeconds = 2;
constexpr double kFullBarSeconds = 0.5;

// From starting the process to its first frame, drawn off screen. The picture is small, or writing it would be
// most of the time.
void FirstFrame(benchmark::State& state) {
  const os::TempFolder folder;
  const std::string command = fmt::format("echo 'shot {}/first.png 108' | '{}/zembrel-drive' 2>/dev/null",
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

// From launch to the first panel, less the fixed waits. As in a window, the service answers when it can and not in step
// with the frames, and a frame lasts at least a sixtieth of a second. The splash is run through without pausing.
double TimeChain(const std::filesystem::path& dataFolder) {
  const SystemClock clock;
  headless::HeadlessHost host({.dataFolder = dataFolder}, clock.Now());
  launch::Launch();
  const auto stack = World::Current().FindComponent<ui::UIStack>();
  host.Wait(kSplashSeconds - kFrameSeconds);

  const double start = clock.Seconds();
  auto options = platform::Connection::DefaultOptions();
  options.lockstep = false;
  Provide(std::make_shared<platform::Connection>(options));
  while (!stack->TopPanel() && Time::Seconds() < headless::HeadlessHost::kPatience) {
    const auto frameEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(kFrameSeconds);
    host.Frames();
    std::this_thread::sleep_until(frameEnd);
  }
  const double seconds = clock.Seconds() - start;
  host.Quit();
  return seconds - kFullBarSeconds;
}

void ChainForNewPlayer(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  for (auto _ : state) state.SetIterationTime(TimeChain(os::TempFolder().Path()));
}

void ChainForReturningPlayer(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  const os::TempFolder folder;
  TimeChain(folder.Path());
  for (auto _ : state) state.SetIterationTime(TimeChain(folder.Path()));
}

void Timed(benchmark::internal::Benchmark* run) { run->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5); }

BENCHMARK(FirstFrame)->Name("Startup/FirstFrame")->Apply(Timed);
BENCHMARK(ChainForNewPlayer)->Name("Startup/Chain/NewPlayer")->Apply(Timed);
BENCHMARK(ChainForReturningPlayer)->Name("Startup/Chain/ReturningPlayer")->Apply(Timed);

}  // namespace
}  // namespace zembrel
