/*
 * Resolves a clip id to a clip, decides whether it may start, and hands it to one of two source
 * pools, `bgm` or `sfx`. Single plays go through Find and then Admit, which share one guard
 * against quick repeats across both pools. Looping music skips Admit and relies on the pool's own
 * check, while a looping effect is a coroutine that plays the clip afresh after each length.
 */
#include "shell/audio/audio_manager.h"

#include "engine/assets/assets.h"
#include "engine/audio/mixer.h"
#include "engine/canvas/button.h"
#include "engine/core/shared.h"
#include "engine/scene/scene.h"
#include "shell/audio/audio_source_controller.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::shell {

ZEMBREL_COMPONENT(AudioManager);

void AudioManager::Describe(Fields<AudioManager>& f) {
  f.Add(FIELD(bgm));
  f.Add(FIELD(sfx));
}

void AudioManager::OnCreate() {
  // The name without folder and extension. Its position here is the index that a ClipId may hold,
  // so a new sound file shifts the indices of those after it.
  for (const std::filesystem::path file : Shared<Assets>().List("sound")) clipNames.push_back(file.stem().string());
  Shared<ButtonSounds>().requested.Subscribe(this, [this](const std::string& name) { PlaySfx(name); });
}

void AudioManager::PlaySfx(const ClipId& clip, float pitch, Complete complete, bool forcePlay, bool safePlay) {
  const AudioClip found = Find(clip);
  if (Admit(found, forcePlay)) sfx->Play(found, std::move(complete), safePlay, pitch);
}

void AudioManager::PlayBgm(const ClipId& clip, Complete complete, bool forcePlay, bool safePlay) {
  const AudioClip found = Find(clip);
  if (Admit(found, forcePlay)) bgm->Play(found, std::move(complete), safePlay);
}

void AudioManager::SetSfxVolume(float value) { sfx->SetVolume(value); }

void AudioManager::SetBgmVolume(float value) { bgm->SetVolume(value); }

void AudioManager::FollowSettings() {
  const auto* record = FindShared<GameConfigDao>();
  // Without a settings record the volumes stay as they are.
  if (!record) return;
  SetSfxVolume(record->sfx ? 1 : 0);
  SetBgmVolume(record->bgm ? 1 : 0);
}

void AudioManager::StopBgm() { bgm->Clear(); }

void AudioManager::StopSfx(const ClipId& clip) { sfx->Stop(Find(clip)); }

void AudioManager::StopAllSfx() { sfx->Clear(); }

void AudioManager::LoopSfx(const ClipId& clip, CancellationToken token) {
  const AudioClip found = Find(clip);
  // A clip that started within the guard time does not begin to loop, and the request is not tried
  // again later.
  if (found && !cacheClips.contains(found)) Loop(found, std::move(token)).Forget();
}

void AudioManager::PlayLoopBGM(const ClipId& clip) {
  const AudioClip found = Find(clip);
  if (!found) return;
  currentLoopBGM = found;
  bgm->PlayLoopAudio(found);
}

void AudioManager::StopLoopBGM(const ClipId& clip) { bgm->StopLoopAudio(Find(clip)); }

void AudioManager::ReplayLoopBGM() {
  // Stopped first, because the pool throws for a clip that loops already. Before any music has
  // looped, the clip is empty and both calls do nothing.
  StopLoopBGM(currentLoopBGM);
  PlayLoopBGM(currentLoopBGM);
}

AudioClip AudioManager::Find(const ClipId& clip) {
  if (const auto* given = std::get_if<AudioClip>(&clip)) return *given;
  if (const auto* name = std::get_if<std::string>(&clip)) {
    const AudioClip found = FindClip(*name);
    if (!found) Log(LogLevel::Unhandled, "未找到对应的音频文件: " + *name);
    return found;
  }
  const int index = std::get<int>(clip);
  if (index >= 0 && index < std::ssize(clipNames)) return FindClip(clipNames[index]);
  Log(LogLevel::Unhandled, fmt::format("未找到对应的音频文件索引：{}", index));
  return {};
}

bool AudioManager::Admit(const AudioClip& clip, bool forcePlay) {
  if (!clip) return false;
  const bool isNew = cacheClips.insert(clip).second;
  // Only the first start opens the guard, so a forced repeat does not extend it: after starts at 0
  // s and, forced, at 0.05 s, an unforced one is let in from about 0.1 s.
  if (isNew) GuardBriefly(clip).Forget();
  return isNew || forcePlay;
}

// Sound keeps its own time: the game's may stand still under a pause or a dialog.
Task<> AudioManager::GuardBriefly(AudioClip clip) {
  co_await DelayPlayed(RepeatPlayTime);
  cacheClips.erase(clip);
}

Task<> AudioManager::Loop(AudioClip clip, CancellationToken token) {
  while (!token.IsCancelled()) {
    // Forced, as a clip shorter than RepeatPlayTime, or one that was also just played elsewhere,
    // would otherwise miss its turn.
    PlaySfx(clip, nullptr, true);
    co_await DelayPlayed(clip.Length(), token);
  }
}

}  // namespace zembrel::shell
