// What a window costs that does nothing but present 60 frames a second: the yardstick for the game's idle screens
// (bench/idle_cpu).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <ctime>
#include <thread>

#include "engine/host/frame_pacer.h"
#include "engine/host/window.h"

namespace zembrel {
namespace {

constexpr int kFramesPerSecond = 60;
constexpr int kSeconds = 10;

// Counts the processor time of all the process's threads, so work that a graphics driver does on
// threads of its own here is included, while sleep adds nothing.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Bare(benchmark::State& state) {
  // Checked before the window is made, since the constructor below would run even though the
  // skipped loop does not.
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run it under xvfb-run");
    return;
  }
  Window window;
  const SystemClock clock;
  FramePacer pacer(clock);
  for (auto _ : state) {
    const double startedAt = clock.Seconds();
    const double busyBefore = ProcessorSeconds();
    for (int frame = 0; frame < kFramesPerSecond * kSeconds; ++frame) {
      // The pacer gives the wait in seconds, and the sleep here does the waiting.
      std::this_thread::sleep_for(std::chrono::duration<double>(pacer.NextFrame(kFramesPerSecond)));
      const glm::ivec2 size = window.SizeInPixels();
      glViewport(0, 0, size.x, size.y);
      glClearColor(0.16f, 0.1f, 0.37f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      window.Present();
    }
    // 100 stands for one core kept busy: 0.3 s of processor time over 10 s gives 3, and several
    // busy threads can pass 100.
    state.counters["cpu%"] = 100 * (ProcessorSeconds() - busyBefore) / (clock.Seconds() - startedAt);
  }
}
BENCHMARK(Bare)->Name("Window/Bare")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace zembrel
