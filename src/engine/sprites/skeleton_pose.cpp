/*
 * Turns the setup data and the current bone values into world transforms, quads and hit areas.
 * Local values are written first, then `UpdateWorldTransforms` derives each bone's `world`, which
 * the drawing and hit area methods read without refreshing it. Slots keep both an attachment's
 * name and the pointer found for it in the current skin, so a change of skin looks the names up
 * again.
 */
#include "engine/sprites/skeleton_pose.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

// The columns are the turned axes, each times its own scale: 90 degrees with scale (2, 1) gives
// about (0, 2) for x and (-1, 0) for y.
Affine Rotated(float degrees, Vec2 scale, Vec2 position) {
  const float radians = degrees * kDegToRad;
  const float cosine = std::cos(radians);
  const float sine = std::sin(radians);
  return {Vec2(cosine, sine) * scale.x, Vec2(-sine, cosine) * scale.y, position};
}

}  // namespace

SkeletonPose::SkeletonPose(std::shared_ptr<const SkeletonData> skeletonData)
    : data(std::move(skeletonData)), bones(data->bones.size()), slots(data->slots.size()) {
  // Must precede the setup pose, whose attachments are looked up in this skin. `front` needs the
  // data to have at least one skin.
  skin = &data->skins.front();
  SetToSetupPose();
}

void SkeletonPose::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void SkeletonPose::SetBonesToSetupPose() {
  for (size_t i = 0; i < bones.size(); ++i) {
    const SkeletonData::Bone& setup = data->bones[i];
    bones[i].position = setup.position;
    bones[i].rotation = setup.rotation;
    bones[i].scale = setup.scale;
    bones[i].z = setup.z;
    bones[i].rotationX = setup.rotationX;
    bones[i].rotationY = setup.rotationY;
    bones[i].scaleZ = setup.scaleZ;
  }
  UpdateWorldTransforms();
}

void SkeletonPose::SetSlotsToSetupPose() {
  for (size_t i = 0; i < slots.size(); ++i) {
    slots[i].color = data->slots[i].color;
    SetAttachment(static_cast<int>(i), data->slots[i].attachment);
  }
}

void SkeletonPose::SetSkin(std::string_view name) {
  const SkeletonData::Skin* found = data->FindSkin(name);
  // Thrown before anything is assigned, so an unknown name leaves the pose as it was.
  if (!found) throw KeyNotFound(fmt::format("{} has no skin '{}'", data->file, name));
  skin = found;
  skinName = found->name;
  // The name is copied because `SetAttachment` assigns to the very string that a view would point
  // into.
  for (size_t i = 0; i < slots.size(); ++i) SetAttachment(static_cast<int>(i), std::string(slots[i].attachmentName));
}

void SkeletonPose::SetAttachment(int slot, std::string_view attachmentName) {
  slots[slot].attachmentName = attachmentName;
  slots[slot].attachment = data->FindAttachment(skin, slot, attachmentName);
}

// One pass is enough because a parent stands before its children, so its `world` is already new. A
// child at (5, 0) under a root at (10, 0) turned by 90 degrees lands at about (10, 5).
void SkeletonPose::UpdateWorldTransforms() {
  for (size_t i = 0; i < bones.size(); ++i) {
    Bone& bone = bones[i];
    const Affine local = Rotated(bone.rotation, bone.scale, bone.position);
    const int parent = data->bones[i].parent;
    bone.world = parent < 0 ? local : bones[parent].world * local;
  }
}

float SkeletonPose::WorldRotation(int bone) const {
  const Vec2 xAxis = bones[bone].world.xAxis;
  return std::atan2(xAxis.y, xAxis.x) / kDegToRad;
}

// Lengths lose the sign, so the determinant restores a mirroring, always on y. An unrotated scale
// of (2, -3) has determinant -6 and comes back as is; (-2, 3) also comes back as (2, -3), with
// `WorldRotation` giving the matching half turn.
Vec2 SkeletonPose::WorldScale(int bone) const {
  const Affine& world = bones[bone].world;
  const float determinant = world.xAxis.x * world.yAxis.y - world.xAxis.y * world.yAxis.x;
  return {glm::length(world.xAxis), std::copysign(glm::length(world.yAxis), determinant)};
}

void SkeletonPose::BuildQuads(Mesh& mesh, Color tint) const {
  for (size_t i = 0; i < slots.size(); ++i) {
    const SkeletonData::Attachment* attachment = slots[i].attachment;
    if (!attachment || attachment->kind != SkeletonData::Attachment::Kind::Region) continue;
    // The attachment's own placement applies first, then the bone's, so the region follows its
    // bone.
    const Affine place =
        bones[data->slots[i].bone].world * Rotated(attachment->rotation, Vec2(1), attachment->position);
    const Rect rect{-attachment->size * 0.5f, attachment->size};
    Quad quad = Quad::FromRect(rect, attachment->sprite.GetTexture(), attachment->sprite.Uv({0, 0}),
                               attachment->sprite.Uv({1, 1}));
    for (MeshVertex& corner : quad.corners) corner.position = place(corner.position);
    quad.SetColor(ToRgba8(slots[i].color * tint));
    mesh.push_back(quad);
  }
}

std::vector<SkeletonPose::HitArea> SkeletonPose::HitAreas() const {
  std::vector<HitArea> areas;
  for (size_t i = 0; i < slots.size(); ++i) {
    const SkeletonData::Attachment* attachment = slots[i].attachment;
    if (!attachment || attachment->kind != SkeletonData::Attachment::Kind::BoundingBox) continue;
    HitArea& area = areas.emplace_back();
    area.slot = data->slots[i].name;
    area.bone = data->slots[i].bone;
    // A view into the shared data, not a copy: it must not outlive that data.
    area.vertices = attachment->vertices;
    // Takes whole pairs only: four values give two points, and a fifth would be left out.
    for (size_t v = 0; v + 1 < attachment->vertices.size(); v += 2) {
      area.points.push_back(bones[area.bone].world({attachment->vertices[v], attachment->vertices[v + 1]}));
    }
  }
  return areas;
}

}  // namespace zembrel
