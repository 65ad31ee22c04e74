// A turbo run of the tower-drop game at its tallest level, 40 floors: the ball falls through each gap as the tower is
// turned under it and bounces where it lands. The engine's own work per frame (physics, the game's rules, culling
// and batching) and the whole frame under the graphics driver.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "against_bare.h"
#include "engine/assets/assets.h"
#include "engine/core/date_time.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"
#include "headless/headless_host.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/visit_services.h"
#include "offscreen_window.h"
#include "os/temp_folder.h"
#include "percentile.h"

namespace zembrel {
namespace {

constexpr int kTallestTurboLevel = 39;
constexpr int kMostFrames = 60 * 60;
constexpr float kBallAngle = 90;

class TurboRun {
 public:
  TurboRun() {
    const auto bundle = AssetFolder() / "bundles/spindrel";
    Shared<Assets>().Mount(bundle);
    Shared<Templates>().AddFolder(bundle / "templates", "spindrel");
    game = Instantiate("SpindrelGamePlay", {}, "spindrel");
    // The floors come from pools of the visit, which a player's start opens.
    spindrel::VisitServices::Open(*game);
    mode = game->Get<spindrel::TurboLevelGamePlay>();
    mode->SetCurLevelId(kTallestTurboLevel);
    mode->SetEnabled(true);
    host.Frames(2);
  }

  bool Done() const { return !mode->IsPlaying(); }
  int Floors() const { return mode->CrossFloorCnt(); }

  // Turns the tower as a player would to put the next floor's gap under the ball. The search is the player's own
  // thinking, so it is not timed with the engine's work.
  void Aim() {
    if (const Ref<spindrel::Floor> top = mode->TopFloor()) Aim(*top);
  }

  const DrawList& EngineFrame() {
    host.Frames();
    return BuildFrame();
  }

 private:
  void Aim(const spindrel::Floor& floor) {
    const auto sectors = floor.GetObject().GetAllInChildren<spindrel::Sector>();
    int bestStart = 0;
    int bestLength = 0;
    const auto open = [&](int degrees) {
      return std::ranges::none_of(sectors, [&](const auto& s) { return s->Covers(static_cast<float>(degrees)); });
    };
    for (int start = 0; start < 360; ++start) {
      if (!open(start) || open(start - 1)) continue;
      int length = 0;
      while (length < 360 && open(start + length)) ++length;
      if (length > bestLength) std::tie(bestStart, bestLength) = std::pair(start, length);
    }
    const float gap = static_cast<float>(bestStart) + static_cast<float>(bestLength) / 2;
    const float yaw = spindrel::YawDegrees(floor.GetObject().WorldRotationQuat());
    const Ref<Object> group = mode->FloorGroup();
    group->SetLocalRotation(group->LocalRotation() + Vec3(0, kBallAngle - gap - yaw, 0));
  }

  os::TempFolder folder;
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2).TimePoint()};
  Ref<Object> game;
  Ref<spindrel::TurboLevelGamePlay> mode;
};

void SpindrelRun(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  std::vector<double> engine;
  std::vector<double> whole;
  AgainstBare bare;
  int floors = 0;
  for (auto _ : state) {
    TurboRun run;
    OffscreenWindow window;
    std::vector<double> round;
    DrawnTally drawn;
    for (int frame = 0; frame < kMostFrames && !run.Done(); ++frame) {
      run.Aim();
      const auto start = std::chrono::steady_clock::now();
      const auto elapsedMs = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      };
      const DrawList& list = run.EngineFrame();
      engine.push_back(elapsedMs());
      window.Draw(list);
      round.push_back(elapsedMs());
      drawn.Add(list, window.MeshTrianglesSent());
    }
    floors = run.Floors();
    // A run cut short measures a few frames of another scene.
    if (floors < spindrel::TurboLevelGamePlay::FloorsOfLevel(kTallestTurboLevel)) {
      const std::string why = fmt::format("the run ended after {} floors of {}", floors,
                                          spindrel::TurboLevelGamePlay::FloorsOfLevel(kTallestTurboLevel));
      state.SkipWithError(why.c_str());
      return;
    }
    whole.insert(whole.end(), round.begin(), round.end());
    bare.Round(std::move(round), drawn.Counts(0));
  }
  state.counters["floors"] = floors;
  state.counters["frames"] = static_cast<double>(engine.size()) / static_cast<double>(state.iterations());
  state.counters["engine_p50_ms"] = Percentile(engine, 50);
  state.counters["engine_p99_ms"] = Percentile(engine, 99);
  state.counters["frame_p50_ms"] = Percentile(whole, 50);
  state.counters["frame_p99_ms"] = Percentile(whole, 99);
  bare.Report(state);
}

BENCHMARK(SpindrelRun)->Name("Spindrel/Run")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
