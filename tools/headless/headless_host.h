#pragma once

#include <functional>

#include "engine/core/clock.h"
#include "engine/host/data_folder.h"
#include "engine/host/desktop.h"
#include "engine/host/host.h"

// The game without a window, for the driver, the tests and the benchmarks. None of this is in the game itself.
namespace zembrel::headless {

// A `Host` whose time moves only when it is told to, 60 frames to the second. It draws nothing and plays no sound. Its
// `VirtualClock` and `VirtualDesktop` are `Shared`.
class HeadlessHost {
 public:
  static constexpr int kFramesPerSecond = 60;
  // In seconds of the virtual clock.
  static constexpr double kPatience = 60;

  HeadlessHost(const LaunchOptions& options, TimePoint now, VirtualDesktop desktop = {});

  void Frames(int count = 1);
  void Wait(double seconds);
  // Runs frames until the condition holds, which may be at once. False if it still does not after that many seconds.
  bool RunUntil(const std::function<bool()>& condition, double seconds = kPatience);

  // As minimising and restoring the window would.
  void SetPaused(bool paused);
  // See `Host::Quit`.
  bool Quit() { return host.Quit(); }

 private:
  VirtualClock clock;
  VirtualDesktop desktop;
  DataFolder folder;
  Host host;
};

}  // namespace zembrel::headless
