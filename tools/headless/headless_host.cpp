/*
 * Runs a game one frame at a time on a virtual clock. Wait and RunUntil both come down to Frames,
 * so the steps of a frame are in one place.
 */
#include "headless/headless_host.h"

#include "engine/scene/world.h"

namespace zembrel::headless {
namespace {

// Rounds up to whole frames, less a tolerance so that rounding error does not add one.
std::int64_t FramesIn(double seconds) {
  return static_cast<std::int64_t>(std::ceil((seconds - kFrameTimeTolerance) * HeadlessHost::kFramesPerSecond));
}

}  // namespace

HeadlessHost::HeadlessHost(const LaunchOptions& options, TimePoint now, VirtualDesktop initialDesktop)
    : clock(now),
      desktop(std::move(initialDesktop)),
      folder(options.dataFolder),
      host(options, clock, folder, desktop) {
  ProvideBorrowed(clock);
  ProvideBorrowed(desktop);
}

void HeadlessHost::Frames(int count) {
  for (int frame = 0; frame < count; ++frame) {
    // The clock stands still for the disk, so that a write is reported in the same frame on every machine.
    folder.WaitUntilIdle();
    clock.Advance(1.0 / kFramesPerSecond);
    host.RunFrame();
  }
}

void HeadlessHost::Wait(double seconds) {
  RunUntil([] { return false; }, seconds);
}

bool HeadlessHost::RunUntil(const std::function<bool()>& condition, double seconds) {
  // The condition is tested before each frame and again after the last, so zero seconds still
  // tests it once.
  for (std::int64_t left = FramesIn(seconds); !condition(); --left) {
    if (left <= 0) {
      return false;
    }
    Frames();
  }
  return true;
}

void HeadlessHost::SetPaused(bool paused) {
  World::Current().SetFocused(!paused);
  host.SetPaused(paused);
}

}  // namespace zembrel::headless
