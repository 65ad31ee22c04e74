/*
 * Starts the game: the program turns the command line into launch options, and the callback runs
 * the launch in a window with them.
 */
#include "engine/host/program.h"
#include "engine/host/window_host.h"
#include "launch/launch.h"

int main(int argc, char** argv) {
  using namespace zembrel;
  const Program program{.name = "zembrel", .description = "Zembrel, a block puzzle"};
  return program.Run(argc, argv, [](const LaunchOptions& options) { return RunInWindow(options, launch::Launch); });
}
