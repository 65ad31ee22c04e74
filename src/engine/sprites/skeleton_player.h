#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/sprites/animation_state.h"

namespace zembrel {

// A skeleton, its pose and its animations, as the skeletal components hold them (`SkeletonAnimation` in the world,
// `SkeletonGraphic` on a canvas); game code reaches it through their `Player()`. Until `Load`, it has no skeleton:
// setting an animation, a skin or the setup pose does nothing, it plays nothing, and asking for a bone throws
// `KeyNotFound`.
//
//   chest->Player().SetSkin("BlueStripe");
//   chest->Player().SetAnimation(0, "jump", false);
//   chest->Player().SetTimeScale(0);  // holds the first frame
class SkeletonPlayer {
 public:
  // Throws `DataError` for a damaged file.
  void Load(const std::string& path);
  void Load(std::shared_ptr<const SkeletonData> data);
  bool IsLoaded() const { return pose.has_value(); }
  const SkeletonData& Data() const { return pose->Data(); }
  SkeletonPose& Pose() { return *pose; }
  const SkeletonPose& Pose() const { return *pose; }

  // Shows the animation's first frame at once. Throws `KeyNotFound` for an animation that the skeleton does not have.
  // The entry tells when it completes; before `Load` it never does.
  //
  //   const auto open = chest->Player().SetAnimation(0, "open", false);
  //   subscriptions.Add(open->onComplete.Subscribe([this] { ShowReward(); }));
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  void ClearTrack(int track);
  bool HasAnimation(std::string_view name) const;
  // Empty when the track plays nothing.
  std::string_view CurrentAnimation(int track) const;
  bool IsComplete(int track) const { return !state || state->IsComplete(track); }

  // Throws `KeyNotFound` for a skin that the skeleton does not have.
  void SetSkin(std::string_view name);
  const std::string& SkinName() const { return pose->SkinName(); }
  // Bones and slots as the file sets them up; the tracks keep playing.
  void SetToSetupPose();

  float TimeScale() const { return timeScale; }
  // 0 holds the animations where they are.
  void SetTimeScale(float value) { timeScale = value; }

  // In the skeleton's space; throws `KeyNotFound` for a bone it does not have.
  int RequireBone(std::string_view name) const;
  Vec2 BoneWorldPosition(std::string_view bone) const {
    const int index = RequireBone(bone);
    return pose->WorldPosition(index);
  }
  float BoneWorldRotation(std::string_view bone) const {
    const int index = RequireBone(bone);
    return pose->WorldRotation(index);
  }
  Vec2 BoneWorldScale(std::string_view bone) const {
    const int index = RequireBone(bone);
    return pose->WorldScale(index);
  }
  std::vector<SkeletonPose::HitArea> HitAreas() const {
    return pose ? pose->HitAreas() : std::vector<SkeletonPose::HitArea>();
  }

  // Advances the animations and poses the skeleton, then tells the entries that completed, and `onComplete`, in track
  // order. A listener may set animations or destroy the skeleton's object. Answers whether the pose may have changed.
  bool Step(float seconds);

  // Every entry's completion, on any track.
  Subject<std::shared_ptr<const TrackEntry>> onComplete;

  // Called whenever the pose changes between steps (an animation set, a skin, the setup pose), so that what draws
  // the skeleton draws it anew in the same frame. The component that owns the player sets it.
  void OnPoseChanged(std::function<void()> listener) { poseChanged = std::move(listener); }

 private:
  void PoseChanged();

  std::optional<SkeletonPose> pose;
  std::optional<AnimationState> state;
  float timeScale = 1;
  bool changed = false;
  std::function<void()> poseChanged;
};

}  // namespace zembrel
