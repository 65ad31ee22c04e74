#include "minigames/droviq/play/bursts.h"

#include "engine/mesh/particles_3d.h"
#include "engine/scene/component.h"

namespace zembrel::minigames::droviq {

Ref<Object> Burst(const Ref<Object>& effect, Vec3 at, float seconds) {
  const Ref<Object> burst = Instantiate(effect);
  burst->SetWorldPosition(at);
  for (const Ref<Particles3D>& sparks : burst->GetAllInChildren<Particles3D>()) {
    if (!sparks->IsPlaying()) continue;
    sparks->Clear();
    sparks->Play();
  }
  burst->DestroyAfter(seconds);
  return burst;
}

}  // namespace zembrel::minigames::droviq
