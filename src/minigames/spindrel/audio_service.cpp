/*
 * Hands one-shot clips to an audio source and stays silent when the service, the source or the
 * clip is absent.
 */
#include "minigames/spindrel/audio_service.h"

#include "engine/audio/audio_source.h"
#include "minigames/spindrel/visit_services.h"

namespace zembrel::spindrel {

void SimpleAudioService::Play(const AudioClip& clip) {
  if (audioSource) audioSource->PlayOneShot(clip);
}

void PlaySound(const AudioClip& clip) {
  if (IAudioService* audio = Service<IAudioService>(); audio && clip) audio->Play(clip);
}

}  // namespace zembrel::spindrel
