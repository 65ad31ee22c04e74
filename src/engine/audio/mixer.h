#pragma once

#include <algorithm>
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
  // Whether the world's ears are open. A world without an `AudioListener` hears everything; once one has been
  // created, it hears only while one is enabled on an active object. Unheard voices play on, as at volume 0.
  bool Hears() const {
    return ears.empty() || std::ranges::any_of(ears, [](const auto& ear) { return ear.second; });
  }
  // What an `AudioListener` tells: that it exists and whether it listens, and that it has gone.
  void SetEar(const void* ear, bool listening);
  void RemoveEar(const void* ear);

  VoiceId Start(const AudioClip& clip, const VoiceSettings& settings);
  // Both ignore a voice that has ended.
  void Adjust(VoiceId id, const VoiceSettings& settings);
  void Stop(VoiceId id);
  // Null once the voice has ended.
  const Voice* Find(VoiceId id) const;

  const std::map<VoiceId, Voice>& Voices() const { return voices; }
  // How long sound has played since the mixer began: the unscaled clock, less the pauses that held every voice.
  double PlayedSeconds() const { return playedSeconds; }
  Observable<Voice> OnStarted() const { return started; }

 private:
  void Advance();
  void AdjustAll();
  VoiceSettings Audible(VoiceSettings settings) const;

  std::unique_ptr<Speaker> speaker;
  std::map<VoiceId, Voice> voices;
  VoiceId lastId = 0;
  bool suspended = false;
  float listenerVolume = 1;
  std::map<const void*, bool> ears;
  bool justResumed = false;
  double playedSeconds = 0;
  Subject<Voice> started;
  Subscription everyFrame;
};

// Completes once sound has played that much longer, as a voice started now would have: game time standing still does
// not hold it, a paused game does.
Task<> DelayPlayed(float seconds, CancellationToken token = {});

}  // namespace zembrel
