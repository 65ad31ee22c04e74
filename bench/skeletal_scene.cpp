// The city game's skeletal load check: Generate puts 300 of the city's walkers and flowers at random on a map, each a
// copy with its skeleton loaded and posed, deeper the higher it stands, and sorts them. Each round clears them
// again, untimed, and lets a frame pass so that the copies are gone before the next.

#include <benchmark/benchmark.h>

#include "engine/assets/assets.h"
#include "engine/core/date_time.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/scene/templates.h"
#include "headless/headless_host.h"
#include "minigames/pavlune/skeletal_hit_areas.h"
#include "os/temp_folder.h"

namespace zembrel {
namespace {

void SkeletalSceneGenerate(benchmark::State& state) {
  // The check logs each time at error level.
  SetLogLevel(LogLevel::Unhandled);
  os::TempFolder folder;
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2).TimePoint()};
  const auto bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const Ref<Object> scene = Instantiate("SkeletalSceneTest", {}, "pavlune");
  const Ref<pavlune::SkeletalSceneTest> check = scene->GetInChildren<pavlune::SkeletalSceneTest>();
  host.Frames(2);
  // The first round also reads the skeletons and their atlases.
  state.counters["first_ms"] = check->Genertate();
  check->Clear();
  host.Frames();
  for (auto _ : state) {
    state.SetIterationTime(check->Genertate() / 1000);
    state.PauseTiming();
    check->Clear();
    host.Frames();
    state.ResumeTiming();
  }
  state.counters["copies"] = pavlune::SkeletalSceneTest::kCopies;
  SetLogLevel(LogLevel::Info);
}

BENCHMARK(SkeletalSceneGenerate)
    ->Name("Pavlune/SkeletalScene")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
