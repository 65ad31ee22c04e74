#pragma once

#include <functional>
#include <vector>

#include "engine/audio/audio_source.h"

namespace zembrel::shell {

// A pool of audio sources with one volume. It grows to as many as have ever played at once.
class AudioSourceController : public Component {
 public:
  float Volume() const { return volume; }
  void SetVolume(float value);

  void Play(const AudioClip& clip, std::function<void()> complete, bool safePlay, float pitch = 1);
  // Throws InvalidOperation if the clip loops already.
  void PlayLoopAudio(const AudioClip& clip);
  void StopLoopAudio(const AudioClip& clip);
  // No clip means all of them. The callback of a stopped play never runs.
  void Stop(const AudioClip& clip);
  void Clear() { Stop({}); }

 private:
  // A source is idle while it has no clip.
  struct Voice {
    Ref<AudioSource> source;
    CancellationSource pendingEnd;
  };

  size_t Start(const AudioClip& clip, float pitch, bool loop);
  Task<> EndAfter(size_t voice, float seconds, std::function<void()> complete);
  std::vector<Voice>::iterator FindLoop(const AudioClip& clip);
  static void Return(Voice& voice);

  std::vector<Voice> voices;
  float volume = 1;
};

}  // namespace zembrel::shell
