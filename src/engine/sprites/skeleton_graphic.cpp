/*
 * Draws a skeleton on a canvas: updates step the player, and a pose that may have changed marks
 * the mesh for rebuilding from the pose's quads.
 */
#include "engine/sprites/skeleton_graphic.h"

#include "engine/async/scheduler.h"

namespace zembrel {

ZEMBREL_COMPONENT(SkeletonGraphic);

void SkeletonGraphic::Describe(Fields<SkeletonGraphic>& f) { f.Base<Graphic>().Base<SkeletonHolder>(); }

void SkeletonGraphic::OnCreate() {
  // Registered before the skeleton starts, so that loading already marks the mesh.
  player.OnPoseChanged([this] { SetMeshDirty(); });
  StartSkeleton(GetObject());
}

void SkeletonGraphic::OnUpdate() {
  if (player.Step(Time::Delta())) SetMeshDirty();
}

void SkeletonGraphic::BuildMesh(Mesh& mesh) {
  if (player.IsLoaded()) player.Pose().BuildQuads(mesh, Color());
}

}  // namespace zembrel
