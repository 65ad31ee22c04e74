#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/scope.h"

namespace zembrel {
class AudioSource;
}

namespace zembrel::spindrel {

// Every sound of the game goes through this.
class IAudioService {
 public:
  virtual ~IAudioService() = default;
  virtual void Play(const AudioClip& clip) = 0;
};

// Plays each clip once on one source, over whatever that source is already playing.
class SimpleAudioService final : public IAudioService {
 public:
  explicit SimpleAudioService(Ref<AudioSource> audioSource) : audioSource(std::move(audioSource)) {}
  void Play(const AudioClip& clip) override;

 private:
  Ref<AudioSource> audioSource;
};

// Plays the clip through the sound service that the visit's start set (an `IAudioService` of `VisitServices`); without
// one, or without a clip, nothing plays.
void PlaySound(const AudioClip& clip);

}  // namespace zembrel::spindrel
