/*
 * Plays skeleton animations on numbered tracks. `SetAnimation` puts one on a track, `Update` moves
 * the clocks and gathers the entries that reached an end, and `Apply` samples each timeline at its
 * track's time and writes the result into a pose. `Update` leaves telling the listeners to its
 * caller, and `Apply` changes no track. Animations are held as pointers into the skeleton data,
 * which must outlive this object.
 */
#include "engine/sprites/animation_state.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

using Timeline = SkeletonData::Timeline;

// The index of the last key at or before `time`, or -1 before the first.
int KeyAt(const Timeline& timeline, float time) {
  // With keys at 0, 0.5 and 1, a time of 0.5 or 0.7 gives 1: `upper_bound` finds the key at 1,
  // index 2, and the one before it is wanted.
  const auto after = std::ranges::upper_bound(timeline.keys, time, {}, &SkeletonData::Key::time);
  return static_cast<int>(after - timeline.keys.begin()) - 1;
}

Vec4 Sample(const Timeline& timeline, float time) {
  const auto& keys = timeline.keys;
  const int at = KeyAt(timeline, time);
  // The first key's value also holds before its time, so a timeline needs at least one key.
  if (at < 0) return keys.front().value;
  if (at + 1 >= static_cast<int>(keys.size()) || keys[at].stepped) return keys[at].value;
  const SkeletonData::Key& from = keys[at];
  const SkeletonData::Key& to = keys[at + 1];
  const float span = to.time - from.time;
  // From 0 at 1 s to 90 at 2 s, a linear ease gives 45 at 1.5 s.
  return span > 0 ? glm::mix(from.value, to.value, Evaluate(from.ease, (time - from.time) / span)) : to.value;
}

// A bone's timeline moves it from its setup pose: turns and translations add to it, scales multiply it.
void MoveBone(Timeline::Property property, Vec4 value, const SkeletonData::Bone& setup, SkeletonPose::Bone& bone) {
  switch (property) {
    case Timeline::Property::Rotate:
      // Starting from the setup pose, not from the bone's present value, keeps repeated calls from
      // adding up: setup 30 and key 15 give 45 each time.
      bone.rotation = setup.rotation + value.x;
      bone.rotationX = setup.rotationX + value.y;
      bone.rotationY = setup.rotationY + value.z;
      break;
    case Timeline::Property::Translate:
      bone.position = setup.position + Vec2(value);
      bone.z = setup.z + value.z;
      break;
    case Timeline::Property::Scale:
      bone.scale = setup.scale * Vec2(value);
      bone.scaleZ = setup.scaleZ * value.z;
      break;
    default: break;
  }
}

}  // namespace

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  const SkeletonData::Animation* animation = data->FindAnimation(name);
  if (!animation) throw KeyNotFound(fmt::format("{} has no animation '{}'", data->file, name));
  // Setting track 2 first leaves tracks 0 and 1 empty, with a null animation.
  if (track >= static_cast<int>(tracks.size())) tracks.resize(track + 1);
  auto entry = std::make_shared<TrackEntry>();
  entry->track = track;
  entry->animation = animation->name;
  entry->loop = loop;
  tracks[track] = {animation, loop, 0, entry};
  return entry;
}

void AnimationState::ClearTrack(int track) {
  if (track < static_cast<int>(tracks.size())) tracks[track] = {};
}

const SkeletonData::Animation* AnimationState::Current(int track) const {
  return track < static_cast<int>(tracks.size()) ? tracks[track].animation : nullptr;
}

bool AnimationState::IsComplete(int track) const {
  if (!Current(track)) return true;
  const Track& playing = tracks[track];
  return !playing.loop && playing.time >= playing.animation->duration;
}

bool AnimationState::IsPlaying() const {
  for (int track = 0; track < static_cast<int>(tracks.size()); ++track) {
    if (!IsComplete(track)) return true;
  }
  return false;
}

void AnimationState::Update(float seconds, std::vector<std::shared_ptr<TrackEntry>>& completed) {
  for (Track& track : tracks) {
    if (!track.animation) continue;
    const float before = track.time;
    track.time += seconds;
    const float duration = track.animation->duration;
    int ends = 0;
    if (track.loop && duration > 0) {
      // Counts the loop ends passed in this step: with a duration of 2, going from 1.5 to 4.5
      // passes 2 and 4, as floor(2.25) - floor(0.75) = 2.
      ends = static_cast<int>(std::floor(track.time / duration) - std::floor(before / duration));
    } else if (track.entry->completions == 0 && track.time >= duration) {
      // A loop of zero length also comes here, and completes once.
      ends = 1;
    }
    for (int i = 0; i < ends; ++i) {
      ++track.entry->completions;
      completed.push_back(track.entry);
    }
  }
}

void AnimationState::Apply(SkeletonPose& pose) const {
  for (const Track& track : tracks) {
    if (!track.animation) continue;
    const float duration = track.animation->duration;
    // A loop wraps, so at 2 s of 2 it shows the first frame again; otherwise the last frame holds.
    const float time = track.loop && duration > 0 ? std::fmod(track.time, duration) : std::min(track.time, duration);
    for (const Timeline& timeline : track.animation->timelines) {
      const Vec4 value = Sample(timeline, time);
      switch (timeline.property) {
        case Timeline::Property::Rotate:
        case Timeline::Property::Translate:
        case Timeline::Property::Scale:
          MoveBone(timeline.property, value, data->bones[timeline.target], pose.Bones()[timeline.target]);
          break;
        case Timeline::Property::Attachment:
          // Before the first key, `KeyAt` gives -1 and the first name is used. `SetAttachment` is
          // called only on a change.
          if (const std::string& name = timeline.names[std::max(KeyAt(timeline, time), 0)];
              pose.Slots()[timeline.target].attachmentName != name) {
            pose.SetAttachment(timeline.target, name);
          }
          break;
        case Timeline::Property::Color:
          pose.Slots()[timeline.target].color = Color{value.x, value.y, value.z, value.w};
          break;
      }
    }
  }
  pose.UpdateWorldTransforms();
}

}  // namespace zembrel
