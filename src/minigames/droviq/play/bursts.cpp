/*
 * Puts a copy of an effect into the world that destroys itself, and returns it for scaling.
 */
#include "minigames/droviq/play/bursts.h"

#include "engine/scene/component.h"

namespace zembrel::minigames::droviq {

Ref<Object> Burst(const Ref<Object>& effect, Vec3 at, float seconds) {
  const Ref<Object> burst = Instantiate(effect);
  burst->SetWorldPosition(at);
  burst->DestroyAfter(seconds);
  return burst;
}

}  // namespace zembrel::minigames::droviq
