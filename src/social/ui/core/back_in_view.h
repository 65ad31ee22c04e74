#pragma once

#include <cmath>
#include <utility>

#include "engine/canvas/camera.h"
#include "engine/render/viewport.h"

namespace zembrel::social {

// Tells when an object on a page of the home screen comes back to the middle of the screen after leaving it
// completely. The home screen's pages stay active while they are turned away, so this is how an object there learns
// that the player has turned back to it. Ask it once a frame.
class BackInView {
 public:
  // `isAway`: whether the object's first arrival in the middle counts as coming back.
  explicit BackInView(bool isAway) : isAway(isAway) {}

  // True on the frame the object is nearly still in the middle again.
  bool Arrived(const Object& object) {
    constexpr float kNearlyStill = 20;
    const float offCentre = std::abs(ScreenRect(object).Center().x - ScreenSize().x / 2);
    if (offCentre > kScreenWidth - kNearlyStill) isAway = true;
    return offCentre < kNearlyStill && std::exchange(isAway, false);
  }
  // As if the object had left the screen.
  void Leave() { isAway = true; }

 private:
  bool isAway;
};

}  // namespace zembrel::social
