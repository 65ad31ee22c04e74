/*
 * Draws a skeleton as a world sprite: the player steps the pose on each update, a changed pose
 * marks the mesh dirty, and `BuildMesh` fills the mesh with the pose's quads.
 */
#include "engine/sprites/skeleton_animation.h"

#include "engine/async/scheduler.h"

namespace zembrel {

ZEMBREL_COMPONENT(SkeletonAnimation);

void SkeletonAnimation::Describe(Fields<SkeletonAnimation>& f) { f.Base<WorldSprite>().Base<SkeletonHolder>(); }

std::vector<std::vector<Vec2>> SkeletonAnimation::WorldHitAreas() const {
  std::vector<std::vector<Vec2>> areas;
  for (const SkeletonPose::HitArea& area : player.HitAreas()) {
    std::vector<Vec2>& points = areas.emplace_back();
    for (const Vec2& point : area.points) points.push_back(Vec2(ToWorld(point)));
  }
  return areas;
}

void SkeletonAnimation::OnCreate() {
  // Set before the skeleton starts, so that a pose change during the start is not missed.
  player.OnPoseChanged([this] { SetMeshDirty(); });
  StartSkeleton(GetObject());
}

void SkeletonAnimation::OnUpdate() {
  if (player.Step(Time::Delta())) SetMeshDirty();
}

void SkeletonAnimation::BuildMesh(Mesh& mesh) {
  if (player.IsLoaded()) player.Pose().BuildQuads(mesh, Color());
}

}  // namespace zembrel
