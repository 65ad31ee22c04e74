#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "against_bare.h"
#include "offscreen_window.h"
#include "percentile.h"

namespace zembrel {

// Times `frames` frames a run: what `engineFrame(frame)` does to make the frame's draw list, and then the whole frame
// with the graphics driver's drawing of it. Reports the 50th and 99th percentiles of both. After each run, a bare
// program draws as many frames of what the run drew, flushing every `bareFlushEvery` triangles (0: never), and the
// whole frame is reported as a ratio to it.
template <class EngineFrame>
void TimeFrames(benchmark::State& state, OffscreenWindow& window, int frames, int bareFlushEvery,
                EngineFrame engineFrame) {
  std::vector<double> engine;
  std::vector<double> whole;
  AgainstBare bare;
  for (auto _ : state) {
    std::vector<double> round;
    DrawnTally drawn;
    for (int frame = 0; frame < frames; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      const auto elapsedMs = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      };
      const DrawList& list = engineFrame(frame);
      engine.push_back(elapsedMs());
      window.Draw(list);
      round.push_back(elapsedMs());
      drawn.Add(list, window.MeshTrianglesSent());
    }
    whole.insert(whole.end(), round.begin(), round.end());
    bare.Round(std::move(round), drawn.Counts(bareFlushEvery));
  }
  state.counters["engine_p50_ms"] = Percentile(engine, 50);
  state.counters["engine_p99_ms"] = Percentile(engine, 99);
  state.counters["frame_p50_ms"] = Percentile(whole, 50);
  state.counters["frame_p99_ms"] = Percentile(whole, 99);
  bare.Report(state);
}

}  // namespace zembrel
