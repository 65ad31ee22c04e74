// The real game's frames from the release of a drop that clears four lines in a combo until its effects have ended.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "drive/driver.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/input.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"
#include "offscreen_window.h"
#include "os/temp_folder.h"
#include "percentile.h"
#include "puzzle/play/piece_drag.h"
#include "puzzle/play/saved_game.h"
#include "shell/save/game_config_dao.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::puzzle {
namespace {

constexpr int kFramesPerClear = 150;
constexpr int kClears = 10;
constexpr int kFramesHeld = 10;
constexpr Move kClearingMove = {0, {0, 0}};

Game BeforeTheClear() {
  Random random;
  Game game = NewClassicGame({}, random);
  game.board = test::BoardOf({"..##..##", ".#######", ".#######", ".#######", ".#######"});
  game.tray.fill(FilledSlot({{2, 1}, {2, 2}, {2, 3}, {2, 4}}, "green"));
  game.gameData.combo = 3;
  return game;
}

struct FrameTimes {
  std::vector<double> logic;
  std::vector<double> whole;
};

class PlayScreen {
 public:
  PlayScreen() {
    shell::SaveRecord record(DateTime::Utc(Time::Now()));
    record.firstPlay = false;
    record.classicBestScore = 1'000'000;
    StoreGame(BeforeTheClear(), record);
    Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
    drive::StartScene(host);
    // The home screen leads straight on to a saved game.
    drive::RunCommand(host, "until GameplayPanel");
    host.Wait(5);
    window.Draw(BuildFrame());
  }

  void Clear(FrameTimes& times) {
    const World& world = World::Current();
    Game& game = world.FindComponent<GameSession>()->game;
    game = BeforeTheClear();
    game.gameData.enableDrag = true;
    world.FindComponent<effects::BoardView>()->Show(game.board);

    const Vec2 from = ScreenPosition(world.FindComponent<Tray>()->Slot(kClearingMove.slot).GetObject());
    const Vec2 to = from + world.FindComponent<PieceDrag>()->FingerTravel(kClearingMove);
    Shared<Input>().PointerDown(kMouse, from);
    Shared<Input>().PointerMove(kMouse, to);
    // The player sees the piece held over the board for these frames, so they are drawn too, unmeasured.
    for (int frame = 0; frame < kFramesHeld; ++frame) {
      host.Frames();
      window.Draw(BuildFrame());
    }
    Shared<Input>().PointerUp(kMouse, to);
    for (int frame = 0; frame < kFramesPerClear; ++frame) RunFrame(times);
    if (!game.tray[kClearingMove.slot].used) throw InvalidOperation("the benchmark's piece was not dropped");
  }

 private:
  void RunFrame(FrameTimes& times) {
    // Only the headless host waits for the disk between frames, so that wait is kept out of the measure.
    Shared<DataFolder>().WaitUntilIdle();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [start] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    host.Frames();
    const DrawList& list = BuildFrame();
    times.logic.push_back(elapsedMs());
    window.Draw(list);
    times.whole.push_back(elapsedMs());
  }

  os::TempFolder folder;
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2).TimePoint()};
  OffscreenWindow window;
};

void Play(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  PlayScreen screen;
  // The first clear of a run also loads its pictures, sounds and templates.
  FrameTimes first;
  screen.Clear(first);
  FrameTimes times;
  for (auto _ : state) screen.Clear(times);

  state.counters["logic_p50_ms"] = Percentile(times.logic, 50);
  state.counters["logic_p99_ms"] = Percentile(times.logic, 99);
  state.counters["logic_max_ms"] = std::ranges::max(times.logic);
  state.counters["frame_p50_ms"] = Percentile(times.whole, 50);
  state.counters["frame_p99_ms"] = Percentile(times.whole, 99);
  state.counters["first_clear_max_ms"] = std::ranges::max(first.whole);
}

BENCHMARK(Play)->Name("Frame/Play")->Iterations(kClears)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembrel::puzzle
