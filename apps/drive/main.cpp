/*
 * Plays the game without a window, from commands on standard input, with answers on standard
 * output. The shared program code parses the launch options, and the three extra ones write into a
 * single DriveOptions. Drive then builds a headless host from both, runs the script until it ends,
 * and quits the host. What the script, the saving and the log report together decides the exit
 * code.
 */
#include <iostream>

#include "drive/driver.h"
#include "engine/core/log.h"
#include "engine/host/program.h"
#include "engine/scene/field_types.h"
#include "headless/log_recorder.h"
#include "os/temp_folder.h"

namespace zembrel {
namespace {

struct DriveOptions {
  std::int64_t seed = 1;
  TimePoint now = SystemClock().Now();
  VirtualDesktop desktop;
};

int Drive(LaunchOptions options, const DriveOptions& drive) {
  // Never the player's own folder unless it is named: a script must not play on someone's real progress.
  std::optional<os::TempFolder> scratch;
  // The optional is declared before the host, so the folder object outlives the host that uses its
  // path.
  if (options.dataFolder.empty()) {
    options.dataFolder = scratch.emplace().Path();
  }
  options.seed = drive.seed;

  headless::LogRecorder log;
  headless::HeadlessHost host(options, drive.now, drive.desktop);
  drive::StartScene(host);
  const drive::ScriptOutcome script = drive::RunScript(host, std::cin, std::cout);
  if (script.quitByItself) LogWarning("The game quit by itself; no more commands were read");
  // Quitting comes before the verdict, since its result and the unhandled errors logged by then
  // both count in it.
  const bool saved = host.Quit();
  const std::string failure =
      drive::WhyTheRunFailed(script, saved, static_cast<int>(log.Take(LogLevel::Unhandled).size()));
  if (failure.empty()) return 0;
  LogError("{}", failure);
  return 1;
}

}  // namespace
}  // namespace zembrel

int main(int argc, char** argv) {
  using namespace zembrel;
  // Must outlive the run: the option callbacks and the launch callback hold it by reference.
  DriveOptions drive;
  const Program program{
      .name = "zembrel-drive",
      .description = "Zembrel without a window. Reads one command a line (try help) and answers each in JSON",
      .extraOptions = {
          {"--seed", "N", "Seed the random generator", [&](const std::string& text) { ParseField(text, drive.seed); }},
          {"--now", "TIME", "Start the clock at a time such as 2026-03-02T09:00:00Z",
           [&](const std::string& text) { drive.now = drive::ParseTime(text).TimePoint(); }},
          {"--locale", "NAME", "Give the device a locale such as de_DE",
           [&](const std::string& text) { drive.desktop.locale = text; }},
      }};
  return program.Run(argc, argv, [&](const LaunchOptions& options) { return Drive(options, drive); });
}
