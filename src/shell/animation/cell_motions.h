#pragma once

#include "engine/async/tween.h"
#include "engine/core/math.h"

namespace zembrel {
class Object;
}  // namespace zembrel

// The moves by which a board's block comes back into its cell at the start of a game. Both builds' board intros are
// made of them, each with its own timings; where the block stands while it moves is the caller's affair.
namespace zembrel::shell {

struct ZoomTiming {
  float peak;           // times the scale it settles on
  float growSeconds;    // up to the peak, turning meanwhile
  float settleSeconds;  // down to its scale
};

// Grows from its present scale past `restScale` and settles on it. A turn that is not zero is made in whole turns
// (720 degrees are two) while it grows.
Sequence ZoomBack(const Ref<Object>& block, Vec3 restScale, Vec3 turn, ZoomTiming timing);

struct OvershootTiming {
  float share;          // of the way, gone too far
  float flySeconds;     // out past the end
  float settleSeconds;  // back onto it
};

// Travels by `way` in world units, a share of it too far, and back; both legs ease out in a circle.
Sequence MoveBackPast(const Ref<Object>& block, Vec3 way, OvershootTiming timing);

}  // namespace zembrel::shell
