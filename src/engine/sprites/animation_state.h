#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/observable.h"
#include "engine/sprites/skeleton_pose.h"

namespace zembrel {

// One animation set on a track, as `SetAnimation` answers it. `onComplete` is heard each time it reaches its end: once
// for an animation that does not loop, at the end of every loop for one that does. Once another animation is set on
// its track, or the track is cleared, it is heard no more.
struct TrackEntry {
  int track = 0;
  std::string animation;
  bool loop = false;
  // How often it has reached its end.
  int completions = 0;
  Subject<> onComplete;
};

// Which animations play on a skeleton, and how far they are. Tracks apply in order, so a higher one overrides what
// it animates. A bone or slot that no playing animation moves keeps the value it has.
class AnimationState {
 public:
  struct Track {
    const SkeletonData::Animation* animation = nullptr;
    bool loop = false;
    float time = 0;
    std::shared_ptr<TrackEntry> entry;
  };

  explicit AnimationState(const SkeletonData& data) : data(&data) {}

  // Starts from its first frame. Throws `KeyNotFound` for an animation that the skeleton does not have.
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  // The track stops; the pose stays as it was last applied.
  void ClearTrack(int track);
  void ClearTracks() { tracks.clear(); }
  // None when the track is empty.
  const SkeletonData::Animation* Current(int track) const;
  // A track that does not loop is complete at its animation's end; an empty one always is.
  bool IsComplete(int track) const;
  // Whether any track is not complete.
  bool IsPlaying() const;

  // Adds to `completed` each entry that reached its end, as often as it did, in track order.
  void Update(float seconds, std::vector<std::shared_ptr<TrackEntry>>& completed);
  void Apply(SkeletonPose& pose) const;

 private:
  const SkeletonData* data;
  std::vector<Track> tracks;
};

}  // namespace zembrel
