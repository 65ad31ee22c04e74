#pragma once

namespace zembrel {

// Scrolling along one axis: following a finger, coasting after it lets go, and springing back from beyond either end.
// The offset is 0 at the start (top or left) and `range` at the end.
struct ScrollAxis {
  float offset = 0;
  float velocity = 0;  // units a second
  float range = 0;     // content length minus view length, at least 0
  float view = 1;
  bool elastic = true;
  bool inertia = true;

  // How far the offset lies outside [0, range]; negative before the start.
  float Overshoot() const;
  bool IsAtRest() const { return velocity == 0 && Overshoot() == 0; }

  // Follows a finger that moved the offset by `delta`. Beyond an end the content lags ever further behind.
  void Drag(float delta);
  // Folds one frame of a drag, in which the offset moved by `moved`, into the velocity.
  void TrackVelocity(float moved, float seconds);
  // One frame without a finger.
  void Coast(float seconds);
};

}  // namespace zembrel
