#pragma once

#include "engine/async/ref.h"
#include "engine/core/math.h"

namespace zembrel {
class Object;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

// A copy of the effect that bursts at `at` and is gone `seconds` later.
Ref<Object> Burst(const Ref<Object>& effect, Vec3 at, float seconds);

}  // namespace zembrel::minigames::droviq
