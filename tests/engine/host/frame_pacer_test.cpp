/*
 * Runs a pacer on a virtual clock to check how long frames count for and how long they sleep.
 */
#include "engine/host/frame_pacer.h"

namespace zembrel {
namespace {

TEST(FramePacer, FramesLastWholeBeatsAndAStallIsNotCaughtUp) {
  struct Frame {
    double work;
    double beats;
    double sleep;
  };
  VirtualClock real;
  FramePacer pacer(real);
  // Beats are 0.1 s: the second frame's work ends at 0.23, so it counts to 0.2 without sleep, and
  // the third sleeps from 0.25 to 0.3.
  for (const Frame frame : {Frame{0.03, 1, 0.07}, {0.13, 1, 0}, {0.02, 1, 0.05}, {0.55, 5, 0}, {0.01, 1, 0.04}}) {
    const double before = pacer.Seconds();
    real.Advance(frame.work);
    const double sleep = pacer.NextFrame(10);
    real.Advance(sleep);
    EXPECT_NEAR(pacer.Seconds() - before, frame.beats / 10, 1e-9);
    EXPECT_NEAR(sleep, frame.sleep, 1e-9);
  }
}

}  // namespace
}  // namespace zembrel
