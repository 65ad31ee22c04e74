/*
 * Moves a frame clock forward in whole beats and returns the wait until its new time.
 */
#include "engine/host/frame_pacer.h"

namespace zembrel {

double FramePacer::NextFrame(int framesPerSecond) {
  const double beat = 1.0 / std::max(framesPerSecond, 1);
  const double now = real.Seconds();
  // At 50 frames a second, waking 0.07 s after the last frame time gives 3 beats: the clock moves
  // 0.06 s and the wait is 0.
  const double beats = std::max(1.0, std::floor((now - frameTime) / beat));
  frameTime = frameTime + beats * beat;
  return std::max(0.0, frameTime - now);
}

}  // namespace zembrel
