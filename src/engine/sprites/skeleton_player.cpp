/*
 * Pairs a pose with the animation state that writes into it; `Load` creates both, so a check of
 * either one tells whether a skeleton is there. Changes made between steps raise `changed` and
 * call the listener at once. `Step` then advances the state, applies it to the pose and reports
 * completions.
 */
#include "engine/sprites/skeleton_player.h"

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {

void SkeletonPlayer::Load(const std::string& path) { Load(SkeletonData::Load(path)); }

void SkeletonPlayer::Load(std::shared_ptr<const SkeletonData> data) {
  pose.emplace(data);
  state.emplace(*data);
  PoseChanged();
}

std::shared_ptr<TrackEntry> SkeletonPlayer::SetAnimation(int track, std::string_view name, bool loop) {
  if (!state) {
    // A detached entry lets callers subscribe without a null check; it is on no track, so no step
    // completes it.
    auto idle = std::make_shared<TrackEntry>();
    idle->track = track;
    idle->animation = name;
    idle->loop = loop;
    return idle;
  }
  auto entry = state->SetAnimation(track, name, loop);
  state->Apply(*pose);
  PoseChanged();
  return entry;
}

void SkeletonPlayer::ClearTrack(int track) {
  if (state) state->ClearTrack(track);
}

bool SkeletonPlayer::HasAnimation(std::string_view name) const { return pose && Data().FindAnimation(name) != nullptr; }

std::string_view SkeletonPlayer::CurrentAnimation(int track) const {
  const SkeletonData::Animation* animation = state ? state->Current(track) : nullptr;
  return animation ? std::string_view(animation->name) : std::string_view();
}

void SkeletonPlayer::SetSkin(std::string_view name) {
  if (!pose) return;
  pose->SetSkin(name);
  PoseChanged();
}

void SkeletonPlayer::SetToSetupPose() {
  if (!pose) return;
  pose->SetToSetupPose();
  PoseChanged();
}

int SkeletonPlayer::RequireBone(std::string_view name) const {
  if (!pose) throw KeyNotFound(fmt::format("no skeleton is loaded, so it has no bone '{}'", name));
  const int bone = Data().FindBone(name);
  if (bone < 0) throw KeyNotFound(fmt::format("{} has no bone '{}'", Data().file, name));
  return bone;
}

void SkeletonPlayer::PoseChanged() {
  changed = true;
  if (poseChanged) poseChanged();
}

bool SkeletonPlayer::Step(float seconds) {
  if (!pose) return false;
  // The exchange comes first so that the flag is cleared even while something plays. With a time
  // scale of 0, a new skin makes the next step answer true and the one after it false.
  if (!std::exchange(changed, false) && (!state->IsPlaying() || timeScale == 0)) return false;
  std::vector<std::shared_ptr<TrackEntry>> completed;
  state->Update(seconds * timeScale, completed);
  state->Apply(*pose);
  // Told only after the pose is applied, so listeners see the new frame. The vector shares
  // ownership, so an entry outlives a listener that replaces its track.
  for (const auto& entry : completed) {
    entry->onComplete.Emit();
    onComplete.Emit(entry);
  }
  return true;
}

}  // namespace zembrel
