/*
 * Turns the component's fields into voices of the shared mixer. Playing keeps only the ids of the
 * voices, and the setters for volume, pitch, loop and mute send new settings to them through
 * Apply. The mixer ends voices by itself, so an id kept here may be out of date; the mixer ignores
 * such an id, and Find gives null for it.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/mixer.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

constexpr float kLowestPitch = 0.01f;

}  // namespace

ZEMBREL_COMPONENT(AudioSource);

void AudioSource::Describe(Fields<AudioSource>& f) {
  f.Add(FIELD(clip)).Add(FIELD(volume)).Add(FIELD(pitch)).Add(FIELD(loop)).Add(FIELD(mute)).Add(FIELD(playOnEnable));
}

void AudioSource::SetClip(AudioClip value) {
  // Setting the clip it already has lets the sound play on.
  if (value != clip) {
    Shared<Mixer>().Stop(voice);
    clip = std::move(value);
  }
}

void AudioSource::SetVolume(float value) {
  volume = value;
  Apply();
}

void AudioSource::SetPitch(float value) {
  pitch = value;
  Apply();
}

void AudioSource::SetLoop(bool value) {
  loop = value;
  Apply();
}

void AudioSource::SetMute(bool value) {
  mute = value;
  Apply();
}

void AudioSource::Play() {
  if (!clip || !IsRunning()) {
    return;
  }
  Mixer& mixer = Shared<Mixer>();
  mixer.Stop(voice);
  // Must come before Settings, which copies the paused flag: the new voice would otherwise start
  // held. Paused one-shots go on as well.
  UnPause();
  voice = mixer.Start(clip, Settings(1, loop));
}

void AudioSource::PlayOneShot(const AudioClip& shot, float volumeScale) {
  if (!shot || !IsRunning()) {
    return;
  }
  Mixer& mixer = Shared<Mixer>();
  // Forgets the one-shots that have ended, or the list would grow with every shot.
  std::erase_if(oneShots, [&](const OneShot& earlier) { return mixer.Find(earlier.voice) == nullptr; });
  oneShots.push_back({mixer.Start(shot, Settings(volumeScale, false)), volumeScale});
}

void AudioSource::Stop() {
  paused = false;
  if (Mixer* mixer = FindShared<Mixer>()) {
    mixer->Stop(voice);
    for (const OneShot& shot : std::exchange(oneShots, {})) {
      mixer->Stop(shot.voice);
    }
  }
}

void AudioSource::Pause() {
  paused = true;
  Apply();
}

void AudioSource::UnPause() {
  paused = false;
  Apply();
}

bool AudioSource::IsPlaying() const {
  const auto sounds = [](VoiceId id) { return Shared<Mixer>().Find(id) != nullptr; };
  return !paused && (sounds(voice) || std::ranges::any_of(oneShots, sounds, &OneShot::voice));
}

void AudioSource::OnEnable() {
  if (playOnEnable) {
    Play();
  }
}

VoiceSettings AudioSource::Settings(float volumeScale, bool looping) const {
  // Gain has no upper limit here: volume 0.5 at scale 3 gives 1.5. A pitch of -2 plays as 2, and 0
  // becomes 0.01, so an unpaused voice still moves on.
  return {.gain = mute ? 0 : std::max(volume * volumeScale, 0.f),
          .pitch = std::max(std::abs(pitch), kLowestPitch),
          .loop = looping,
          .paused = paused};
}

void AudioSource::Apply() const {
  Mixer& mixer = Shared<Mixer>();
  mixer.Adjust(voice, Settings(1, loop));
  for (const OneShot& shot : oneShots) {
    mixer.Adjust(shot.voice, Settings(shot.volumeScale, false));
  }
}

}  // namespace zembrel
