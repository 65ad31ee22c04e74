#pragma once

#include <atomic>

#include "engine/core/clock.h"

namespace zembrel {

// The clock of a game in a window. Its frame time moves in whole beats of the target rate, whatever the display does
// and however late the system wakes the game: count-downs that add up frame-rounded waits then last the same
// everywhere.
class FramePacer final : public Clock {
 public:
  explicit FramePacer(const Clock& real) : real(real), frameTime(real.Seconds()) {}

  double Seconds() const override { return frameTime; }
  TimePoint Now() const override { return real.Now(); }

  // Moves to the next frame and says how many seconds remain until it is due. Beats that were missed are skipped, so
  // a slow frame is never followed by a burst.
  double NextFrame(int framesPerSecond);

 private:
  const Clock& real;
  std::atomic<double> frameTime;
};

}  // namespace zembrel
