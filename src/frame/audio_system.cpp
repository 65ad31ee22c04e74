#include "frame/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/async/scheduler.h"
#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "engine/scene/world.h"
#include "engine/view/camera.h"
#include "frame/activing.h"
#include "frame/cross_invocation.h"
#include "frame/frame_const.h"
#include "frame/res_loader.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {
namespace {

// The numbers of a resource's extra text, empty fields skipped, and "inf" and "nan" too: no volume or pitch is either.
std::vector<float> Numbers(const std::optional<std::string>& extra) {
  std::vector<float> numbers;
  if (!extra) return numbers;
  for (const std::string& field : Split(*extra, ',', EmptyParts::Drop)) {
    const auto number = ParseNumber<float>(Trim(field));
    if (number && std::isfinite(*number)) numbers.push_back(*number);
  }
  return numbers;
}

constexpr Vec3 kFollowPlane{0, 0, -1};
constexpr float kFollowShare = 0.1f;

}  // namespace

float AudioSystem::GetFinalVolume(float volume, bool isBgm) {
  const CrossInvocation& cross = CrossInvocation::Its();
  const bool on = (isBgm ? cross.IsBgmON() : cross.IsSoundON()) && cross.IsVolumeON();
  return (on ? volume : 0) * cross.GetVolumeFactor();
}

void AudioSystem::RefreshSingleton() {
  if (host) return;
  host = Object::Create("AudioSystem", Shared<roads::StartScene>().frameThingsParent);
  bgmPlayers.clear();
  soundPlayers.clear();
  bgmPlayers.push_back(NewSource());
}

Ref<AudioSource> AudioSystem::NewSource() { return host->Add<AudioSource>(); }

void AudioSystem::Start(const Ref<AudioSource>& source, const AudioClip& clip, float volume, float pitch, bool loop) {
  source->SetClip(clip);
  source->SetPitch(pitch);
  source->SetLoop(loop);
  source->SetVolume(GetFinalVolume(volume, false));
  source->Play();
  volumeDict[source.Get()] = volume;
  startedAt[source.Get()] = Time::UnscaledSeconds();
}

void AudioSystem::PlayBgm(int idx, const AudioClip& clip, float volume, bool loop, float pitch) {
  while (static_cast<int>(bgmPlayers.size()) <= idx) bgmPlayers.push_back(NewSource());
  const Ref<AudioSource>& channel = bgmPlayers[idx];
  channel->Stop();
  if (!clip) return;
  channel->SetClip(clip);
  channel->SetPitch(pitch);
  channel->SetLoop(loop);
  channel->SetVolume(GetFinalVolume(volume, true));
  channel->Play();
  volumeDict[channel.Get()] = volume;
}

void AudioSystem::PlayMainBgm(const std::string& clipName) {
  if (clipName.empty()) return PlayBgm(0, {});
  std::optional<std::string> extra;
  const auto clip = ResLoader::Its().Get<AudioClip>(FrameConst::ResType::Bgm, clipName, extra);
  const std::vector<float> numbers = Numbers(extra);
  PlayBgm(0, clip.value_or(AudioClip()), numbers.empty() ? 1 : numbers[0]);
}

void AudioSystem::PlayMainBgm(const AudioClip& clip, float volume, bool loop) { PlayBgm(0, clip, volume, loop); }

void AudioSystem::PauseBgm(int idx) {
  if (idx >= 0 && idx < static_cast<int>(bgmPlayers.size())) bgmPlayers[idx]->Pause();
}

void AudioSystem::ContinueBgm(int idx) {
  if (idx >= 0 && idx < static_cast<int>(bgmPlayers.size())) bgmPlayers[idx]->UnPause();
}

void AudioSystem::PlaySound(const std::string& clipName, float _volume, float _pitch, bool blockRepeat, bool loop) {
  std::optional<std::string> extra;
  const auto clip = ResLoader::Its().Get<AudioClip>(FrameConst::ResType::Sound, clipName, extra);
  if (!clip || !*clip) return;
  // A table entry may give the volume alone; the pitch is then 1.
  const std::vector<float> numbers = Numbers(extra);
  const float volume = _volume >= 0 ? _volume : numbers.size() > 0 ? numbers[0] : 1;
  const float pitch = _pitch >= 0 ? _pitch : numbers.size() > 1 ? numbers[1] : 1;
  PlaySound(*clip, volume, pitch, blockRepeat, loop);
}

bool AudioSystem::StartedLately(const AudioSource& source, const AudioClip& clip) const {
  const auto started = startedAt.find(&source);
  return source.IsPlaying() && source.Clip() == clip && started != startedAt.end() &&
         Time::UnscaledSeconds() - started->second < kRepeatWindow;
}

void AudioSystem::PlaySound(const AudioClip& clip, float volume, float pitch, bool blockRepeat, bool loop) {
  // A vast volume, from a table entry or a template, would start copies without end, and one past 2^24 would never
  // count down. One below 0 plays a silent copy, as 0 does, and counts as 0 among those started lately.
  volume = std::clamp(volume, 0.0f, static_cast<float>(kMostCopies));
  if (blockRepeat) {
    int allowed = static_cast<int>(std::ceil(volume));
    for (const Ref<AudioSource>& source : soundPlayers) {
      if (StartedLately(*source, clip) && --allowed <= 0) return;
    }
  }
  for (const Ref<AudioSource>& source : soundPlayers) {
    if (source->IsPlaying()) continue;
    Start(source, clip, std::min(volume, 1.0f), pitch, loop);
    if ((volume -= 1) <= 0) return;
  }
  while (volume > 0) {
    soundPlayers.push_back(NewSource());
    Start(soundPlayers.back(), clip, std::min(volume, 1.0f), pitch, loop);
    volume -= 1;
  }
}

void AudioSystem::StopSound(const std::string& clipName) {
  const auto clip = ResLoader::Its().Get<AudioClip>(FrameConst::ResType::Sound, clipName);
  if (!clip) return;
  for (const Ref<AudioSource>& source : soundPlayers) {
    if (source->IsPlaying() && source->Clip() == *clip) source->Stop();
  }
}

void AudioSystem::RefreshVolumes() {
  const auto own = [this](const Ref<AudioSource>& source) {
    const auto found = volumeDict.find(source.Get());
    return found != volumeDict.end() ? found->second : 0.0f;
  };
  for (const Ref<AudioSource>& channel : bgmPlayers) channel->SetVolume(GetFinalVolume(own(channel), true));
  for (const Ref<AudioSource>& source : soundPlayers) source->SetVolume(GetFinalVolume(own(source), false));
}

void Cameras::RefreshSingleton() {
  cameraUnits.clear();
  if (const Ref<Object> found = World::Current().FindByName("Camera"); found && found->Get<Camera>()) {
    RegisterCamera("main", found);
    if (const Ref<Object> parent = Shared<roads::StartScene>().frameThingsParent)
      found->SetParent(parent, KeepPose::World);
  }
  if (const Ref<Activing> clock = Activing::Its()) {
    clock->AddFixedUpdateAction("UpdateCamerasFollow", {}, [] { Cameras::Its().Follow(); });
  }
}

void Cameras::RegisterCamera(const std::string& name, const Ref<Object>& newCameraGo) {
  for (CameraUnit& unit : cameraUnits) {
    if (unit.name != name) continue;
    unit = {name, newCameraGo->Get<Camera>(), newCameraGo, {}};
    return;
  }
  cameraUnits.push_back({name, newCameraGo->Get<Camera>(), newCameraGo, {}});
}

const Cameras::CameraUnit* Cameras::GetCameraUnit(const std::string& name) const {
  for (const CameraUnit& unit : cameraUnits) {
    if (unit.name == name) return &unit;
  }
  return nullptr;
}

Ref<Camera> Cameras::GetCamera(const std::string& name) const {
  const CameraUnit* unit = GetCameraUnit(name);
  return unit ? unit->camera : Ref<Camera>();
}

void Cameras::SetFollowTarget(const std::string& name, Ref<Object> followTarget, bool instantly) {
  const std::string& wanted = name.empty() ? std::string("main") : name;
  for (CameraUnit& unit : cameraUnits) {
    if (unit.name != wanted) continue;
    unit.target = std::move(followTarget);
    if (instantly && unit.target && unit.cameraTf) {
      const Vec3 at = unit.target->WorldPosition();
      unit.cameraTf->SetWorldPosition({at.x, at.y, kFollowPlane.z});
    }
    return;
  }
}

void Cameras::Follow() {
  for (const CameraUnit& unit : cameraUnits) {
    if (!unit.cameraTf || !unit.target) continue;
    const Vec3 from = unit.cameraTf->WorldPosition();
    const Vec3 at = unit.target->WorldPosition();
    const Vec3 goal{at.x, at.y, kFollowPlane.z};
    unit.cameraTf->SetWorldPosition(from + (goal - from) * kFollowShare);
  }
}

}  // namespace zembrel::frame
