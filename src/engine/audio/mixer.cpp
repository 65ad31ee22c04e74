/*
 * Keeps the voices that are playing and moves them along on the unscaled clock, with the speaker
 * as an optional follower. Each voice stores the settings its caller asked for; Audible works out
 * from them what the speaker gets. When suspension, listener volume or hearing changes, AdjustAll
 * therefore sends every voice again. Advance, run in the input phase, drops the voices that have
 * reached their end.
 */
#include "engine/audio/mixer.h"

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/shared.h"

namespace zembrel {

Mixer::Mixer() : everyFrame(Scheduler::Current().On(Phase::Input, [this] { Advance(); })) {}

void Mixer::SetSuspended(bool value) {
  if (std::exchange(suspended, value) == value) {
    return;
  }
  justResumed = !suspended;
  AdjustAll();
}

void Mixer::SetListenerVolume(float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (std::exchange(listenerVolume, value) == value) {
    return;
  }
  AdjustAll();
}

void Mixer::SetEar(const void* ear, bool listening) {
  // Compared before and after, because the first ear to be added closed turns hearing from true to
  // false.
  const bool heard = Hears();
  ears[ear] = listening;
  if (Hears() != heard) AdjustAll();
}

void Mixer::RemoveEar(const void* ear) {
  const bool heard = Hears();
  ears.erase(ear);
  if (Hears() != heard) AdjustAll();
}

void Mixer::AdjustAll() {
  for (const auto& [id, voice] : voices) {
    Adjust(id, voice.settings);
  }
}

VoiceId Mixer::Start(const AudioClip& clip, const VoiceSettings& settings) {
  // The first id is 1, so the 0 of a source that has not played yet names no voice.
  const VoiceId id = ++lastId;
  const Voice voice{clip, settings};
  voices[id] = voice;
  if (speaker) {
    // Opening the sound's file may throw. The voice is already stored by then, so its progress is
    // followed whether or not it can be heard.
    RunGuarded([&] { speaker->Start(id, clip, Audible(settings)); });
  }
  started.Emit(voice);
  return id;
}

void Mixer::Adjust(VoiceId id, const VoiceSettings& settings) {
  const auto found = voices.find(id);
  if (found == voices.end()) {
    return;
  }
  found->second.settings = settings;
  if (speaker) {
    speaker->Adjust(id, Audible(settings));
  }
}

void Mixer::Stop(VoiceId id) {
  if (voices.erase(id) > 0 && speaker) {
    speaker->Stop(id);
  }
}

const Mixer::Voice* Mixer::Find(VoiceId id) const {
  const auto found = voices.find(id);
  return found == voices.end() ? nullptr : &found->second;
}

void Mixer::Advance() {
  if (speaker) {
    speaker->Update();
  }
  // The first frame after a pause is as long as the pause, and nothing played in it.
  if (suspended || std::exchange(justResumed, false)) {
    return;
  }
  playedSeconds += Time::UnscaledDelta();
  for (auto& [id, voice] : voices) {
    if (!voice.settings.paused) {
      voice.position += Time::UnscaledDelta() * voice.settings.pitch;
    }
    if (voice.settings.loop && voice.clip.Length() > 0) {
      // Position 2.5 in a clip of 2 seconds becomes 0.5, so a looping voice never meets the end
      // test below. A clip without length skips this and is dropped there.
      voice.position = std::fmod(voice.position, voice.clip.Length());
    }
  }
  // The speaker is not told: it runs a little behind, and stopping it would clip the end.
  std::erase_if(voices, [](const auto& entry) { return entry.second.position >= entry.second.clip.Length(); });
}

VoiceSettings Mixer::Audible(VoiceSettings settings) const {
  settings.paused = settings.paused || suspended;
  settings.gain *= Hears() ? listenerVolume : 0;
  return settings;
}

Task<> DelayPlayed(float seconds, CancellationToken token) {
  const Mixer& mixer = Shared<Mixer>();
  // The tolerance lets a frame that falls a hair short of the end count as reaching it.
  const double end = mixer.PlayedSeconds() + seconds - kFrameTimeTolerance;
  return WaitUntil([&mixer, end] { return mixer.PlayedSeconds() >= end; }, std::move(token));
}

}  // namespace zembrel
