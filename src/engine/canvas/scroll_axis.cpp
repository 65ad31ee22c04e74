#include "engine/canvas/scroll_axis.h"

#include <algorithm>
#include <cmath>

namespace zembrel {
namespace {

constexpr float kFriction = 2.2f;        // per second, exponential
constexpr float kSpringRate = 18;        // per second, critically damped
constexpr float kVelocityTracking = 25;  // per second: the last few frames of a drag decide the fling
constexpr float kRestSpeed = 8;
constexpr float kRestDistance = 0.25f;
constexpr float kGrip = 0.5f;  // share of the finger's travel that the content follows just past an end

// The overshoot shown for a pull; it approaches the view's length. Pull() is its inverse.
float Stretch(float pull, float view) { return pull * kGrip * view / (std::abs(pull) * kGrip + view); }

float Pull(float stretch, float view) { return stretch * view / (kGrip * std::max(view - std::abs(stretch), 1.0f)); }

}  // namespace

float ScrollAxis::Overshoot() const { return offset - std::clamp(offset, 0.0f, range); }

void ScrollAxis::Drag(float delta) {
  const float length = std::max(view, 1.0f);
  const float finger = offset - Overshoot() + Pull(Overshoot(), length) + delta;
  const float inside = std::clamp(finger, 0.0f, range);
  offset = inside + (elastic ? Stretch(finger - inside, length) : 0);
}

void ScrollAxis::TrackVelocity(float moved, float seconds) {
  if (seconds <= 0 || !inertia) return;
  velocity = std::lerp(moved / seconds, velocity, std::exp(-kVelocityTracking * seconds));
}

void ScrollAxis::Coast(float seconds) {
  if (const float overshoot = Overshoot(); overshoot != 0 && elastic) {
    const float edge = std::clamp(offset, 0.0f, range);
    const float decay = std::exp(-kSpringRate * seconds);
    const float push = (velocity + kSpringRate * overshoot) * seconds;
    const float next = (overshoot + push) * decay;
    velocity = (velocity - kSpringRate * push) * decay;
    offset = edge + next;
    if (std::abs(next) < kRestDistance && std::abs(velocity) < kRestSpeed) {
      offset = edge;
      velocity = 0;
    }
    return;
  }

  velocity *= std::exp(-kFriction * seconds);
  if (std::abs(velocity) < kRestSpeed) velocity = 0;
  offset += velocity * seconds;
  if (!elastic && Overshoot() != 0) {
    offset = std::clamp(offset, 0.0f, range);
    velocity = 0;
  }
}

}  // namespace zembrel
