#pragma once

#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "services/minigames/host_takeover.h"

namespace zembrel::shell {

class AudioSourceController;

// A clip by its name ("Click"), by its place in the list of clips, or itself.
using ClipId = std::variant<std::string, int, AudioClip>;

// All the game's sound: `Provided<IAudioManager>()`. An unknown clip is logged and plays nothing.
class IAudioManager {
 public:
  using Complete = std::function<void()>;

  virtual ~IAudioManager() = default;

  // A clip that started less than 0.1 s ago is not started again unless `forcePlay`. `complete` runs after the clip's
  // length (0.2 s later with `safePlay`), and never if the clip is stopped.
  virtual void PlaySfx(const ClipId& clip, float pitch, Complete complete = {}, bool forcePlay = false,
                       bool safePlay = false) = 0;
  void PlaySfx(const ClipId& clip, Complete complete = {}, bool forcePlay = false, bool safePlay = false) {
    PlaySfx(clip, 1.0f, std::move(complete), forcePlay, safePlay);
  }
  virtual void PlayBgm(const ClipId& clip, Complete complete = {}, bool forcePlay = false, bool safePlay = false) = 0;

  virtual void SetSfxVolume(float value) = 0;
  virtual void SetBgmVolume(float value) = 0;
  virtual void StopBgm() = 0;
  // An unknown clip stops every effect.
  virtual void StopSfx(const ClipId& clip) = 0;

  // Plays the effect again and again until the token is cancelled; the last play runs to its end.
  virtual void LoopSfx(const ClipId& clip, CancellationToken token) = 0;
  // Throws InvalidOperation if this clip loops already: stop it first.
  virtual void PlayLoopBGM(const ClipId& clip) = 0;
  virtual void StopLoopBGM(const ClipId& clip) = 0;

  virtual Task<> Init(CancellationToken token = {}) = 0;
};

// Its list of clips is every sound that ships with the game, sorted by name. By name it also finds those of
// mounted bundles. A mini-game's visit ends with its volumes following the player's settings again.
class AudioManager : public Component, public IAudioManager, public services::IHostVolumes {
 public:
  static constexpr float RepeatPlayTime = 0.1f;

  static void Describe(Fields<AudioManager>& f);

  using IAudioManager::PlaySfx;
  void PlaySfx(const ClipId& clip, float pitch, Complete complete = {}, bool forcePlay = false,
               bool safePlay = false) override;
  void PlayBgm(const ClipId& clip, Complete complete = {}, bool forcePlay = false, bool safePlay = false) override;
  void SetSfxVolume(float value) override;
  void SetBgmVolume(float value) override;
  void FollowSettings() override;
  void StopBgm() override;
  void StopSfx(const ClipId& clip) override;
  void LoopSfx(const ClipId& clip, CancellationToken token) override;
  void PlayLoopBGM(const ClipId& clip) override;
  void StopLoopBGM(const ClipId& clip) override;
  Task<> Init(CancellationToken token = {}) override { return {}; }

  void ReplayLoopBGM();
  void StopAllSfx();
  const std::vector<std::string>& GetAudioClipsName() const { return clipNames; }

 private:
  void OnCreate() override;
  AudioClip Find(const ClipId& clip);
  // Whether the clip may start now; if so it counts as just started.
  bool Admit(const AudioClip& clip, bool forcePlay);
  Task<> GuardBriefly(AudioClip clip);
  Task<> Loop(AudioClip clip, CancellationToken token);

  Ref<AudioSourceController> bgm;
  Ref<AudioSourceController> sfx;
  std::vector<std::string> clipNames;
  std::set<AudioClip> cacheClips;  // Started within the last RepeatPlayTime.
  AudioClip currentLoopBGM;
};

}  // namespace zembrel::shell
