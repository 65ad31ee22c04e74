#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "frame/life_cycle.h"

namespace zembrel {
class Camera;
}

namespace zembrel::frame {

// The frame's music, on numbered channels (0 is the main music), and its sound effects, on a pool of sources that grows
// when all are busy. Clips come from the resource types "Bgm" and "Sound", whose table entries may give a default
// volume ("0.8") and, for sounds, a pitch ("0.8,1.2"). Every source plays its own volume times the game's switches and
// volume factor, asked anew each time.
class AudioSystem : public Singleton<AudioSystem> {
 public:
  static constexpr float kRepeatWindow = 0.1f;
  // The most copies of a clip that one call plays: a louder volume plays as this many.
  static constexpr int kMostCopies = 8;

  void PlayMainBgm(const std::string& clipName);
  void PlayMainBgm(const AudioClip& clip, float volume = 1, bool loop = true);
  // Makes channels up to `idx`. No clip stops the channel.
  void PlayBgm(int idx, const AudioClip& clip, float volume = 1, bool loop = true, float pitch = 1);
  void PauseMainBgm() { PauseBgm(0); }
  void ContinueMainBgm() { ContinueBgm(0); }
  void PauseBgm(int idx);
  void ContinueBgm(int idx);

  // A negative volume or pitch takes the clip's own. A volume above 1 plays layered copies (2.5 is 1, 1 and 0.5), at
  // most kMostCopies.
  // With `blockRepeat`, nothing plays while as many copies as the volume rounded up started less than 0.1 s ago.
  void PlaySound(const std::string& clipName, float _volume = -1, float _pitch = -1, bool blockRepeat = true,
                 bool loop = false);
  void PlaySound(const AudioClip& clip, float volume = 1, float pitch = 1, bool blockRepeat = true, bool loop = false);
  void StopSound(const std::string& clipName);
  // Applies the switches and the factor again, to every source.
  void RefreshVolumes();

  static float GetFinalVolume(float volume, bool isBgm);

  const std::vector<Ref<AudioSource>>& BgmPlayers() const { return bgmPlayers; }
  const std::vector<Ref<AudioSource>>& SoundPlayers() const { return soundPlayers; }

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  Ref<AudioSource> NewSource();
  void Start(const Ref<AudioSource>& source, const AudioClip& clip, float volume, float pitch, bool loop);
  bool StartedLately(const AudioSource& source, const AudioClip& clip) const;

  Ref<Object> host;
  std::vector<Ref<AudioSource>> bgmPlayers;
  std::vector<Ref<AudioSource>> soundPlayers;
  std::map<const AudioSource*, float> volumeDict;
  std::map<const AudioSource*, double> startedAt;
};

// Named cameras; a camera can glide after a target in the plane, by a tenth of the way every fixed step.
class Cameras : public Singleton<Cameras> {
 public:
  struct CameraUnit {
    std::string name;
    Ref<Camera> camera;
    Ref<Object> cameraTf;
    Ref<Object> target;
  };

  // Replaces the camera of a unit of that name, and clears its target.
  void RegisterCamera(const std::string& name, const Ref<Object>& newCameraGo);
  Ref<Camera> GetCamera(const std::string& name = "main") const;
  const CameraUnit* GetCameraUnit(const std::string& name = "main") const;
  // An empty name means "main". `instantly` puts the camera over the target at once, at z -1.
  void SetFollowTarget(const std::string& name, Ref<Object> followTarget, bool instantly = false);

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  void Follow();

  std::vector<CameraUnit> cameraUnits;
};

}  // namespace zembrel::frame
