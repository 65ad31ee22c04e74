// A Droviq level in the real game: its pile falling in and settling, then forty picks into the bar. Physics, the
// game's logic and the batching of the draws, per frame, by the clock and by the thread's processor time, and the
// whole frame under the graphics driver.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "against_bare.h"
#include "drive/driver.h"
#include "engine/core/log.h"
#include "engine/host/data_folder.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "offscreen_window.h"
#include "os/temp_folder.h"
#include "percentile.h"
#include "shell/save/game_config_dao.h"

namespace zembrel {
namespace {

using minigames::droviq::ClickableInGameItem;
using minigames::droviq::Droviq_GamePlayerManager;

constexpr int kLevel = 60;
constexpr int kSettleFrames = 240;
constexpr int kPicks = 40;
constexpr int kFramesPerPick = 27;

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class DroviqLevel {
 public:
  DroviqLevel() {
    shell::SaveRecord record(DateTime::Utc(Time::Now()));
    record.firstPlay = false;
    record.classicBestScore = 5000;  // past the first games, which lead straight into play
    Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
    drive::StartScene(host);
    for (const char* line : {"until HomePanel", "tap MenuBar/3", "wait 90", "tap MiniGames/droviq", "wait 5"}) {
      drive::RunCommand(host, line);
    }
    Field().testLevelIndex = kLevel;
    for (const char* line : {"tap Play", "wait 1", "tap BoosterSelectPanel/Window/Play"}) drive::RunCommand(host, line);
    window.Draw(BuildFrame());
  }

  static Droviq_GamePlayerManager& Field() {
    auto* field = minigames::droviq::ServiceIfAny<Droviq_GamePlayerManager>();
    if (!field) throw InvalidOperation("Droviq did not start");
    return *field;
  }

  // The first pickable item whose kind the bar holds, else any; none once the bar could not take it.
  static void PickOne() {
    auto* bar = Field().Containers();
    if (!bar) return;
    const auto held = bar->GetItemList();
    Ref<ClickableInGameItem> choice;
    for (const Ref<ClickableInGameItem>& item : Field().AllObjList()) {
      if (!item || !item->_isClickable || item->inBar) continue;
      const bool matches = std::ranges::any_of(held, [&](const auto& other) { return other->id == item->id; });
      if (matches || (!choice && held.size() < 5)) choice = item;
      if (matches) break;
    }
    if (choice) Field().Picking().Take(choice);
  }

  // `engineCpu` is the processor time that the thread spent on the engine's work, which other processes on the same
  // cores do not stretch.
  void Frame(std::vector<double>& engine, std::vector<double>& engineCpu, std::vector<double>& whole,
             DrawnTally& drawn) {
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [start] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const double cpuStart = ThreadCpuMs();
    host.Frames();
    const DrawList& list = BuildFrame();
    engine.push_back(elapsedMs());
    engineCpu.push_back(ThreadCpuMs() - cpuStart);
    window.Draw(list);
    whole.push_back(elapsedMs());
    drawn.Add(list, window.MeshTrianglesSent());
  }

  int Items() const { return static_cast<int>(Field().AllObjList().size()); }

 private:
  os::TempFolder folder;
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2, 9).TimePoint()};
  OffscreenWindow window;
};

void Level(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  std::vector<double> engine, engineCpu, whole, pickEngine, pickEngineCpu, pickWhole;
  AgainstBare fallBare("fall_");
  AgainstBare picksBare("picks_");
  int items = 0;
  double restSeconds = -1;  // from the first item's fall until every item sleeps, if that is while it settles
  for (auto _ : state) {
    DroviqLevel level;
    int fellAt = -1;
    std::vector<double> fall;
    DrawnTally fallDrawn;
    for (int frame = 0; frame < kSettleFrames; ++frame) {
      level.Frame(engine, engineCpu, fall, fallDrawn);
      const int awake = Shared<PhysicsWorld>().AwakeBodies();
      if (fellAt < 0 && awake > 0) fellAt = frame;
      if (fellAt >= 0 && restSeconds < 0 && awake == 0)
        restSeconds = static_cast<double>(frame - fellAt) / headless::HeadlessHost::kFramesPerSecond;
    }
    items = level.Items();
    whole.insert(whole.end(), fall.begin(), fall.end());
    fallBare.Round(std::move(fall), fallDrawn.Counts(0));
    std::vector<double> picks;
    DrawnTally picksDrawn;
    for (int pick = 0; pick < kPicks; ++pick) {
      DroviqLevel::PickOne();
      for (int frame = 0; frame < kFramesPerPick; ++frame) level.Frame(pickEngine, pickEngineCpu, picks, picksDrawn);
    }
    pickWhole.insert(pickWhole.end(), picks.begin(), picks.end());
    picksBare.Round(std::move(picks), picksDrawn.Counts(0));
  }
  state.counters["items"] = items;
  state.counters["fall_rest_s"] = restSeconds;
  state.counters["fall_engine_p99_ms"] = Percentile(engine, 99);
  state.counters["fall_engine_cpu_p99_ms"] = Percentile(engineCpu, 99);
  state.counters["fall_frame_p99_ms"] = Percentile(whole, 99);
  state.counters["picks_engine_p50_ms"] = Percentile(pickEngine, 50);
  state.counters["picks_engine_p99_ms"] = Percentile(pickEngine, 99);
  state.counters["picks_engine_cpu_p99_ms"] = Percentile(pickEngineCpu, 99);
  state.counters["picks_frame_p99_ms"] = Percentile(pickWhole, 99);
  state.counters["picks_frame_max_ms"] = std::ranges::max(pickWhole);
  fallBare.Report(state);
  picksBare.Report(state);
}

BENCHMARK(Level)->Name("Droviq/Level")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel
