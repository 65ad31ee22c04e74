#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/sprites/skeleton_data.h"

namespace zembrel {

// One skeleton's bones and slots as they stand now. Positions are in the skeleton's own space (canvas units, y up).
class SkeletonPose {
 public:
  struct Bone {
    Vec2 position{0};
    float rotation = 0;
    Vec2 scale{1};
    // For a rig of objects only; `world` leaves them out.
    float z = 0;
    float rotationX = 0;
    float rotationY = 0;
    float scaleZ = 1;
    Affine world;  // the bone's space to the skeleton's, after `UpdateWorldTransforms`
  };
  struct Slot {
    std::string attachmentName;
    const SkeletonData::Attachment* attachment = nullptr;  // in the current skin, or else the default one
    Color color;
  };
  // A bounding-box attachment that a slot shows now: a hit area, as points in the skeleton's space.
  struct HitArea {
    std::string_view slot;
    int bone = 0;
    std::span<const float> vertices;  // in the bone's space, x y pairs
    std::vector<Vec2> points;
  };

  explicit SkeletonPose(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& Data() const { return *data; }
  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  // Shows the skin's attachments under the names that the slots show now. Throws `KeyNotFound` for an unknown skin.
  void SetSkin(std::string_view skinName);
  const std::string& SkinName() const { return skinName; }
  // An empty name shows nothing.
  void SetAttachment(int slot, std::string_view attachmentName);
  void UpdateWorldTransforms();

  std::span<Bone> Bones() { return bones; }
  std::span<const Bone> Bones() const { return bones; }
  std::span<Slot> Slots() { return slots; }
  std::span<const Slot> Slots() const { return slots; }
  // Of the bone's world transform, in the skeleton's space; rotation in degrees.
  Vec2 WorldPosition(int bone) const { return bones[bone].world.origin; }
  float WorldRotation(int bone) const;
  Vec2 WorldScale(int bone) const;

  // The region attachments as quads in the skeleton's space, in slot order, each tinted by its slot and `tint`.
  void BuildQuads(Mesh& mesh, Color tint) const;
  std::vector<HitArea> HitAreas() const;

 private:
  std::shared_ptr<const SkeletonData> data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::string skinName = "default";
  const SkeletonData::Skin* skin = nullptr;
};

}  // namespace zembrel
