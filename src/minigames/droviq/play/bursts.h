#pragma once

#include "engine/async/ref.h"
#include "engine/core/math.h"

namespace zembrel {
class Object;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

// A copy of the effect that bursts at `at` and is gone `seconds` later. Its sparks stay where they were let go, so it
// lets them go again once it stands there: the copy plays as it is made, where the template stands.
Ref<Object> Burst(const Ref<Object>& effect, Vec3 at, float seconds);

}  // namespace zembrel::minigames::droviq
