/*
 * Copies the pose of an animated skeleton onto scene objects, with `objects` and `from` sharing
 * the bones' index. OnCreate subscribes to finished animations before it starts the skeleton, then
 * Bind finds the objects and poses them. SetTrigger records where they stand and restarts the
 * blend, which OnUpdate advances before PoseObjects writes the mix.
 */
#include "engine/mesh/skeleton_rig.h"

#include <algorithm>

#include "engine/async/scheduler.h"
#include "engine/core/log.h"

namespace zembrel {

ZEMBREL_COMPONENT(SkeletonRig);

void SkeletonRig::Describe(Fields<SkeletonRig>& f) {
  f.Base<SkeletonHolder>().Add(FIELD(mix)).Add(FIELD(loops)).Add(FIELD(rest));
}

void SkeletonRig::OnCreate() {
  ends =
      player.onComplete.Subscribe([this](const std::shared_ptr<const TrackEntry>& entry) { OnAnimationEnded(*entry); });
  StartSkeleton(GetObject());
  Bind();
}

void SkeletonRig::Load(std::shared_ptr<const SkeletonData> data) {
  player.Load(std::move(data));
  Bind();
}

void SkeletonRig::Bind() {
  FindBones();
  // Marks the blend as finished, so the first pose is written in full.
  blended = mix;
  PoseObjects();
}

void SkeletonRig::FindBones() {
  if (!player.IsLoaded()) return;
  const auto& bones = player.Data().bones;
  objects.assign(bones.size(), {});
  from.assign(bones.size(), {});
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const int parent = bones[i].parent;
    // Relies on parents coming before their children in the list; a later parent's entry would
    // still be empty here.
    const Ref<Object> under = parent < 0 ? Ref<Object>(&GetObject()) : objects[parent];
    if (under) {
      for (const Ref<Object>& child : under->Children()) {
        // The search does not stop at a match, so the last of several children with this name is
        // used.
        if (child->Name() == bones[i].name) objects[i] = child;
      }
    }
    if (!objects[i]) {
      LogWarning("{}: the bone '{}' of {} has no object of its name under its parent's, so it moves nothing",
                 GetObject().Path(), bones[i].name, player.Data().file);
    }
  }
}

Ref<Object> SkeletonRig::BoneObject(std::string_view bone) const {
  if (!player.IsLoaded()) return {};
  const int index = player.Data().FindBone(bone);
  return index < 0 || index >= std::ssize(objects) ? Ref<Object>() : objects[index];
}

void SkeletonRig::SetTrigger(std::string_view name) {
  if (!player.IsLoaded()) return;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (const Ref<Object>& object = objects[i]) {
      // Read from the objects, not from the player, so a trigger during a blend continues from the
      // mixture on show.
      from[i] = {object->LocalPosition(), object->LocalRotation(), object->LocalScale()};
    }
  }
  blended = 0;
  player.SetAnimation(0, name, std::ranges::find(loops, name) != loops.end());
}

void SkeletonRig::OnAnimationEnded(const TrackEntry& entry) {
  // Without the last test, a `rest` that does not loop would trigger itself again at every end.
  if (entry.loop || rest.empty() || entry.animation == rest) return;
  SetTrigger(rest);
}

void SkeletonRig::OnUpdate() {
  // Tested before the time is added, so the update that completes the blend still writes its final
  // pose.
  const bool blending = blended < mix;
  if (blending) blended = std::min(blended + Time::Delta(), mix);
  if (player.Step(Time::Delta()) || blending) PoseObjects();
}

void SkeletonRig::PoseObjects() {
  if (!player.IsLoaded()) return;
  const float share = mix > 0 ? blended / mix : 1;
  // Eases in and out: a quarter of the time gives a share of about 0.16, and half gives 0.5.
  const float t = share * share * (3 - 2 * share);
  const auto bones = player.Pose().Bones();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Ref<Object>& object = objects[i];
    if (!object) continue;
    const SkeletonPose::Bone& bone = bones[i];
    const Placement to{
        {bone.position, bone.z}, {bone.rotationX, bone.rotationY, bone.rotation}, {bone.scale, bone.scaleZ}};
    object->SetLocalPosition(glm::mix(from[i].position, to.position, t));
    object->SetLocalRotation(glm::mix(from[i].rotation, to.rotation, t));
    object->SetLocalScale(glm::mix(from[i].scale, to.scale, t));
  }
}

}  // namespace zembrel
