/*
 * Plays clips on a pool of sources and takes each source back when its clip has ended or been
 * stopped. Start claims an idle voice or adds one. A single play then waits in EndAfter, while a
 * loop holds its voice until it is stopped. Return is the one way back to idle: it clears the
 * clip, which marks the voice as free, and ends the wait that belonged to it.
 */
#include "shell/audio/audio_source_controller.h"

#include "engine/audio/mixer.h"

namespace zembrel::shell {
namespace {

constexpr float kSafePlayTime = 0.2f;

}  // namespace

ZEMBREL_COMPONENT(AudioSourceController);

void AudioSourceController::SetVolume(float value) {
  volume = value;
  for (const Voice& voice : voices) voice.source->SetVolume(value);
}

void AudioSourceController::Play(const AudioClip& clip, std::function<void()> complete, bool safePlay, float pitch) {
  EndAfter(Start(clip, pitch, false), clip.Length() + (safePlay ? kSafePlayTime : 0), std::move(complete)).Forget();
}

void AudioSourceController::PlayLoopAudio(const AudioClip& clip) {
  if (FindLoop(clip) != voices.end()) throw InvalidOperation("The clip " + clip.Name() + " is looping already");
  Start(clip, 1, true);
}

void AudioSourceController::StopLoopAudio(const AudioClip& clip) {
  if (const auto voice = FindLoop(clip); voice != voices.end()) Return(*voice);
}

void AudioSourceController::Stop(const AudioClip& clip) {
  for (Voice& voice : voices) {
    if (!clip || voice.source->Clip() == clip) Return(voice);
  }
}

size_t AudioSourceController::Start(const AudioClip& clip, float pitch, bool loop) {
  const auto idle = std::ranges::find_if(voices, [](const Voice& voice) { return !voice.source->Clip(); });
  // Taken before the pool grows, since push_back invalidates the iterator. With no idle voice it
  // equals the old size, which is the new voice's place.
  const size_t index = idle - voices.begin();
  if (idle == voices.end()) voices.push_back({GetObject().Add<AudioSource>()});
  AudioSource& source = *voices[index].source;
  source.SetClip(clip);
  source.SetPitch(pitch);
  source.SetLoop(loop);
  // Set at each start, because a source just added does not have the pool's volume yet.
  source.SetVolume(volume);
  source.Play();
  return index;
}

Task<> AudioSourceController::EndAfter(size_t voice, float seconds, std::function<void()> complete) {
  // The clip ends when it has been played, whatever the game's time does meanwhile.
  co_await DelayPlayed(seconds, voices[voice].pendingEnd.Token());
  // The voice is found by index, as the pool may have grown and moved during the wait. It is freed
  // before the callback, so a clip started there can reuse it.
  Return(voices[voice]);
  if (complete) complete();
}

std::vector<AudioSourceController::Voice>::iterator AudioSourceController::FindLoop(const AudioClip& clip) {
  return std::ranges::find_if(voices,
                              [&](const Voice& voice) { return voice.source->Loop() && voice.source->Clip() == clip; });
}

void AudioSourceController::Return(Voice& voice) {
  // Without this, the wait of a stopped clip would later cut off the next clip on the same voice.
  voice.pendingEnd.Restart();
  voice.source->SetClip({});
  voice.source->SetLoop(false);
}

}  // namespace zembrel::shell
