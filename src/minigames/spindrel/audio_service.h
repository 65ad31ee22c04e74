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

// The game's own registry: `Shared<GameServices>()`. Whichever start-up ran last set the sound service; until one
// has, a sound request plays nothing.
struct GameServices {
  std::shared_ptr<IAudioService> audioService;

  void Play(const AudioClip& clip) const {
    if (audioService && clip) audioService->Play(clip);
  }
};

}  // namespace zembrel::spindrel
