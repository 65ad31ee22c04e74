#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/sprites/skeleton_holder.h"

namespace zembrel {

// A skeleton that moves objects instead of drawing: each bone places, turns and scales the child of its parent bone's
// object (the rig's own object for a root bone) that has the bone's name, and all that the object holds (meshes,
// lights, more bones) goes with it. Lengths are the rig's own units, and a bone's three turns are an object's rotation.
// A bone without such an object is named in a warning and moves nothing.
//
// Its animations are triggers, as an `Animator`'s clips are: `SetTrigger` plays one from its start, blending from the
// pose it finds into the animation over `mix` seconds, so that one motion never jumps into the next. Those named in
// `loops` play until the next trigger; any other goes on to `rest` when it ends (or holds its last pose).
//
//   <Object name="Body">
//     <SkeletonRig skeleton="data/skeletons/duck_rig.json" animation="Empty" loops="Walk" rest="Empty"/>
//     <Object name="Torso"><MeshRenderer model="duck_torso"/>
//       <Object name="Head"><MeshRenderer model="duck_head"/></Object>
//     </Object>
//   </Object>
//
// Fields: those of SkeletonHolder (its `animation` plays from the start, without a blend), mix (0.12), loops, rest.
class SkeletonRig : public Component, public SkeletonHolder {
 public:
  static void Describe(Fields<SkeletonRig>& f);

  // Takes this skeleton and poses the bones' objects as it sets them up; the `skeleton` field loads one when the rig is
  // made.
  void Load(std::shared_ptr<const SkeletonData> data);

  bool HasTrigger(std::string_view name) const { return player.HasAnimation(name); }
  // Does nothing before the skeleton is loaded; throws `KeyNotFound` for an animation that it does not have.
  void SetTrigger(std::string_view name);
  // The object that the bone moves; empty for a bone that has none, or one that the skeleton does not have.
  Ref<Object> BoneObject(std::string_view bone) const;

 private:
  struct Placement {
    Vec3 position{0};
    Vec3 rotation{0};
    Vec3 scale{1};
  };

  void OnCreate() override;
  void OnUpdate() override;
  void FindBones();
  void Bind();
  // Writes the pose into the bones' objects, part of the way from `from` while a blend runs.
  void PoseObjects();
  void OnAnimationEnded(const TrackEntry& entry);

  float mix = 0.12f;
  std::vector<std::string> loops;
  std::string rest;

  std::vector<Ref<Object>> objects;  // by bone
  std::vector<Placement> from;       // by bone: where the blend starts
  float blended = 0;                 // seconds into the blend
  Subscription ends;
};

}  // namespace zembrel
