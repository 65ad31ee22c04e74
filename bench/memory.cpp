// Resident memory through an hour of games and random taps among the demonstration players. The figures are the whole
// process's, so run it alone.

#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "drive/driver.h"
#include "drive/panels.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"
#include "offscreen_window.h"
#include "os/temp_folder.h"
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

void Hour(benchmark::State& state) {
  SetLogLevel(LogLevel::Error);
  setenv("ALSOFT_DRIVERS", "null", 1);
  const os::TempFolder folder;
  headless::HeadlessHost host({.dataFolder = folder.Path(), .demo = true, .seed = 1},
                              DateTime::Utc(2026, 3, 2).TimePoint());
  Shared<Mixer>().SetSpeaker(OpenSpeaker());

  OffscreenWindow window;
  std::set<std::string> panels;
  size_t mostTextureBytes = 0;
  int frame = 0;
  const Subscription drawing = Scheduler::Current().On(Phase::EndOfFrame, [&] {
    if (++frame % kFramesPerPicture != 0) return;
    window.Draw(BuildFrame());
    mostTextureBytes = std::max(mostTextureBytes, window.TextureBytes());
    panels.insert(drive::TopPanelName());
  });

  StartAtHome(host);
  for (auto _ : state) {
    while (Time::UnscaledSeconds() < kHourSeconds) {
      drive::RunCommand(host, "monkey 120");
      drive::RunCommand(host, "autoplay 30");
    }
  }
  state.counters["peak_mb"] = StatusMb("VmHWM:");
  state.counters["end_mb"] = StatusMb("VmRSS:");
  state.counters["textures_peak_mb"] = static_cast<double>(mostTextureBytes) / kBytesPerMb;
  state.counters["panels"] = static_cast<double>(panels.size());
}

BENCHMARK(Hour)->Name("Memory/Hour")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zembrel
