/*
 * Tells the shared mixer when this ear exists, opens, closes and goes. Closing and going use
 * FindShared, so neither needs a mixer to be there.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/mixer.h"
#include "engine/core/shared.h"

namespace zembrel {

ZEMBREL_COMPONENT(AudioListener);

void AudioListener::OnCreate() { Shared<Mixer>().SetEar(this, false); }

void AudioListener::OnEnable() { Shared<Mixer>().SetEar(this, true); }

void AudioListener::OnDisable() {
  if (Mixer* mixer = FindShared<Mixer>()) mixer->SetEar(this, false);
}

void AudioListener::OnDestroy() {
  if (Mixer* mixer = FindShared<Mixer>()) mixer->RemoveEar(this);
}

}  // namespace zembrel
