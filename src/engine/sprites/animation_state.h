#pragma once

#include <string_view>
#include <vector>

#include "engine/sprites/skeleton_pose.h"

namespace zembrel {

// Which animations play on a skeleton, and how far they are. Tracks apply in order, so a higher one overrides what
// it animates. A bone or slot that no playing animation moves keeps the value it has.
class AnimationState {
 public:
  struct Track {
    const SkeletonData::Animation* animation = nullptr;
    bool loop = false;
    float time = 0;
  };

  explicit AnimationState(const SkeletonData& data) : data(&data) {}

  // Starts from its first frame. Throws `KeyNotFound` for an animation that the skeleton does not have.
  void SetAnimation(int track, std::string_view name, bool loop);
  // The track stops; the pose stays as it was last applied.
  void ClearTrack(int track);
  void ClearTracks() { tracks.clear(); }
  // None when the track is empty.
  const SkeletonData::Animation* Current(int track) const;
  // A track that does not loop is complete at its animation's end; an empty one always is.
  bool IsComplete(int track) const;
  // Whether any track is not complete.
  bool IsPlaying() const;

  void Update(float seconds);
  void Apply(SkeletonPose& pose) const;

 private:
  const SkeletonData* data;
  std::vector<Track> tracks;
};

}  // namespace zembrel
