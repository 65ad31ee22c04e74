// Resident memory through an hour of games and random taps among the demonstration players, with a visit to each
// mini-game in turn between the rounds or on the host alone. The figures are the whole process's, so run it alone.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "drive/driver.h"
#include "drive/panels.h"
#include "engine/audio/mixer.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/render/viewport.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"
#include "headless/screen.h"
#include "offscreen_window.h"
#include "os/temp_folder.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/save/game_config_dao.h"

namespace zembrel {
namespace {

constexpr double kHourSeconds = 3600;
constexpr int kFramesPerPicture = 15;
constexpr double kBytesPerMb = 1e6;

// A line of the kernel's account of this process, such as "VmHWM:".
double StatusMb(std::string_view name) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word && word != name) {
  }
  double kibibytes = 0;
  status >> kibibytes;
  return kibibytes * 1024 / kBytesPerMb;
}

void StartAtHome(headless::HeadlessHost& host) {
  shell::SaveRecord record(DateTime::Utc(Time::Now()));
  record.firstPlay = false;
  record.classicPlayCount = 6;
  Shared<DataFolder>().Write(shell::GameConfigDao::kFile, shell::ToJson(record));
  drive::StartScene(host);
  drive::RunCommand(host, "until HomePanel");
}

// From page "3" into a level of the game, a minute or so of play, and home again.
struct Visit {
  const char* game;
  std::vector<std::string> commands;
};

const std::array<Visit, 3> kVisits = {{
    {"droviq",
     {"until Droviq_HomePanel", "tap Play", "until BoosterSelectPanel", "tap BoosterSelectPanel/Window/Play", "wait 4",
      "autopick 40", "wait 3"}},
    {"pavlune",
     {"until HomePanel_Pavlune", "tap HomePanel_Pavlune/Play", "until BoosterSelectPanel_Pavlune",
      "tap BoosterSelectPanel_Pavlune/Window/Play", "until GamePanel_Pavlune", "monkey 60"}},
    {"spindrel", {"until Spindrel_UIPanel", "wait 1", "tap Level", "monkey 60"}},
}};

// The monkey scrolls the games page, and each visit moves its game's row to the top of the list, so the row of the
// next game may lie out of view. The wheel over the list brings it back, as a player would scroll to it.
void BringIntoView(headless::HeadlessHost& host, const std::string& row) {
  constexpr int kMostTurns = 20;
  constexpr float kNotches = 3;
  for (int turn = 0; turn < kMostTurns && !headless::IsTappable(*headless::FindOnScreen(row)); ++turn) {
    const bool isAbove = headless::TapPoint(*headless::FindOnScreen(row)).y > kScreenHeight / 2;
    drive::RunCommand(host, fmt::format("wheel GamesPage/Games {}", isAbove ? kNotches : -kNotches));
    drive::RunCommand(host, "wait 0.5");
  }
}

// A step that fails leaves the visit where it is; the way home follows either way.
bool Enter(headless::HeadlessHost& host, const Visit& visit) {
  bool whole = true;
  try {
    drive::RunCommand(host, "home");
    drive::RunCommand(host, "tap MenuBar/3");
    drive::RunCommand(host, "wait 2");
    const std::string row = fmt::format("MiniGames/{}", visit.game);
    BringIntoView(host, row);
    if (!drive::RunCommand(host, "tap " + row).get<bool>()) {
      throw InvalidOperation(fmt::format("the row of {} could not be tapped", visit.game));
    }
    for (const std::string& command : visit.commands) drive::RunCommand(host, command);
  } catch (const std::exception& error) {
    Log(LogLevel::Error, fmt::format("the visit to {} stopped: {}", visit.game, error.what()));
    whole = false;
  }
  drive::RunCommand(host, "home");
  return whole;
}

void Hour(benchmark::State& state) {
  const bool miniGames = state.range(0) != 0;
  SetLogLevel(LogLevel::Error);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const os::TempFolder folder;
  headless::HeadlessHost host({.dataFolder = folder.Path(), .demo = true, .seed = 1},
                              DateTime::Utc(2026, 3, 2).TimePoint());
  Shared<Mixer>().SetSpeaker(OpenSpeaker());

  OffscreenWindow window;
  std::set<std::string> panels;
  size_t mostTextureBytes = 0;
  double hostMb = 0;
  double miniGameMb = 0;
  bool visiting = false;
  // At the highest sample: what the C library had in use and had freed but kept from the system, the panel on top, and
  // the game time.
  double residentMb = 0;
  struct mallinfo2 heapAtPeak = {};
  std::string panelAtPeak;
  double secondsAtPeak = 0;
  int frame = 0;
  const Subscription drawing = Scheduler::Current().On(Phase::EndOfFrame, [&] {
    if (++frame % kFramesPerPicture != 0) return;
    window.Draw(BuildFrame());
    mostTextureBytes = std::max(mostTextureBytes, window.TextureBytes());
    const std::string top = drive::TopPanelName();
    panels.insert(top);
    const double resident = StatusMb("VmRSS:");
    double& most = visiting ? miniGameMb : hostMb;
    most = std::max(most, resident);
    if (resident > residentMb) {
      residentMb = resident;
      heapAtPeak = mallinfo2();
      panelAtPeak = top;
      secondsAtPeak = Time::UnscaledSeconds();
    }
  });

  StartAtHome(host);
  if (miniGames) {
    const Task<> download = World::Current().FindComponent<services::MiniGameManager>()->Downloading();
    host.RunUntil([&] { return download.IsDone(); });
  }
  int visits = 0;
  int brokenVisits = 0;
  for (auto _ : state) {
    while (Time::UnscaledSeconds() < kHourSeconds) {
      drive::RunCommand(host, "monkey 120");
      // The monkey may have wandered into a mini-game.
      drive::RunCommand(host, "home");
      drive::RunCommand(host, "autoplay 30");
      if (!miniGames) continue;
      visiting = true;
      if (!Enter(host, kVisits.at(visits++ % kVisits.size()))) ++brokenVisits;
      visiting = false;
    }
  }
  state.counters["peak_mb"] = StatusMb("VmHWM:");
  state.counters["end_mb"] = StatusMb("VmRSS:");
  state.counters["textures_peak_mb"] = static_cast<double>(mostTextureBytes) / kBytesPerMb;
  state.counters["panels"] = static_cast<double>(panels.size());
  state.counters["host_peak_mb"] = hostMb;
  state.counters["heap_used_at_peak_mb"] = static_cast<double>(heapAtPeak.uordblks + heapAtPeak.hblkhd) / kBytesPerMb;
  state.counters["heap_free_at_peak_mb"] = static_cast<double>(heapAtPeak.fordblks) / kBytesPerMb;
  state.counters["peak_at_s"] = secondsAtPeak;
  state.SetLabel("highest on " + panelAtPeak);
  if (!miniGames) return;
  state.counters["minigame_peak_mb"] = miniGameMb;
  state.counters["visits"] = visits;
  state.counters["broken_visits"] = brokenVisits;
}

// 0: the monkey and the automatic player alone, who may come upon a mini-game now and then; 1: and a visit to each
// mini-game in turn after every round of theirs.
BENCHMARK(Hour)->Name("Memory/Hour")->ArgName("miniGames")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zembrel
