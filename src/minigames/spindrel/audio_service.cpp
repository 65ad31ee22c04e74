#include "minigames/spindrel/audio_service.h"

#include "engine/audio/audio_source.h"

namespace zembrel::spindrel {

void SimpleAudioService::Play(const AudioClip& clip) {
  if (audioSource) audioSource->PlayOneShot(clip);
}

}  // namespace zembrel::spindrel
