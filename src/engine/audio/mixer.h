#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/async/observable.h"
#include "engine/audio/speaker.h"

namespace zembrel {

// Every sound that is playing: `Shared<Mixer>()`. It follows their progress on the world's unscaled clock, so the game
// behaves the same with a sound device and without. Game code plays through an `AudioSource`.
class Mixer {
 public:
  struct Voice {
    AudioClip clip;
    VoiceSettings settings;
    float position = 0;  // seconds into the clip
  };

  Mixer();

  void SetSpeaker(std::unique_ptr<Speaker> output) { speaker = std::move(output); }
  // Holds every sound where it is, while the game is paused.
  void SetSuspended(bool value);
  // What the player hears of every voice, from 0 (silence) to 1: a game's mute switch. The voices play on, unheard.
  float ListenerVolume() const { return listenerVolume; }
  void SetListenerVolume(float value);

  VoiceId Start(const AudioClip& clip, const VoiceSettings& settings);
  // Both ignore a voice that has ended.
  void Adjust(VoiceId id, const VoiceSettings& settings);
  void Stop(VoiceId id);
  // Null once the voice has ended.
  const Voice* Find(VoiceId id) const;

  const std::map<VoiceId, Voice>& Voices() const { return voices; }
  Observable<Voice> OnStarted() const { return started; }

 private:
  void Advance();
  VoiceSettings Audible(VoiceSettings settings) const;

  std::unique_ptr<Speaker> speaker;
  std::map<VoiceId, Voice> voices;
  VoiceId lastId = 0;
  bool suspended = false;
  float listenerVolume = 1;
  bool justResumed = false;
  Subject<Voice> started;
  Subscription everyFrame;
};

}  // namespace zembrel
