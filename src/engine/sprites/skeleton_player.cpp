#include "engine/sprites/skeleton_player.h"

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {

void SkeletonPlayer::Load(const std::string& path) { Load(SkeletonData::Load(path)); }

void SkeletonPlayer::Load(std::shared_ptr<const SkeletonData> data) {
  pose.emplace(data);
  state.emplace(*data);
  changed = true;
}

void SkeletonPlayer::SetAnimation(int track, std::string_view name, bool loop) {
  state->SetAnimation(track, name, loop);
  changed = true;
}

void SkeletonPlayer::ClearTrack(int track) { state->ClearTrack(track); }

bool SkeletonPlayer::HasAnimation(std::string_view name) const { return Data().FindAnimation(name) != nullptr; }

std::string_view SkeletonPlayer::CurrentAnimation(int track) const {
  const SkeletonData::Animation* animation = state->Current(track);
  return animation ? std::string_view(animation->name) : std::string_view();
}

void SkeletonPlayer::SetSkin(std::string_view name) {
  pose->SetSkin(name);
  changed = true;
}

void SkeletonPlayer::SetToSetupPose() {
  pose->SetToSetupPose();
  changed = true;
}

int SkeletonPlayer::RequireBone(std::string_view name) const {
  const int bone = Data().FindBone(name);
  if (bone < 0) throw KeyNotFound(fmt::format("{} has no bone '{}'", Data().file, name));
  return bone;
}

bool SkeletonPlayer::Step(float seconds) {
  if (!pose) return false;
  if (!std::exchange(changed, false) && (!state->IsPlaying() || timeScale == 0)) return false;
  state->Update(seconds * timeScale);
  state->Apply(*pose);
  return true;
}

}  // namespace zembrel
