#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/speaker.h"
#include "engine/scene/component.h"

namespace zembrel {

// Plays its clip, and any number of one-shots over it. Volume, pitch and mute apply at once to all of them. It is
// silent while disabled or inactive, and its sounds end with it.
class AudioSource : public Component {
 public:
  static void Describe(Fields<AudioSource>& f);

  const AudioClip& Clip() const { return clip; }
  // Stops the clip that was playing.
  void SetClip(AudioClip value);
  float Volume() const { return volume; }
  void SetVolume(float value);
  float Pitch() const { return pitch; }
  // Nothing plays backwards: the sign is ignored.
  void SetPitch(float value);
  bool Loop() const { return loop; }
  void SetLoop(bool value);
  bool Mute() const { return mute; }
  void SetMute(bool value);

  // From the start. Both do nothing without a clip.
  void Play();
  void PlayOneShot(const AudioClip& shot, float volumeScale = 1);
  // These three act on the one-shots too.
  void Stop();
  void Pause();
  void UnPause();
  bool IsPlaying() const;

 protected:
  void OnEnable() override;
  void OnDisable() override { Stop(); }

 private:
  struct OneShot {
    VoiceId voice = 0;
    float volumeScale = 1;
  };

  VoiceSettings Settings(float volumeScale, bool looping) const;
  void Apply() const;

  AudioClip clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool mute = false;
  bool playOnEnable = false;

  bool paused = false;
  VoiceId voice = 0;
  std::vector<OneShot> oneShots;
};

}  // namespace zembrel
