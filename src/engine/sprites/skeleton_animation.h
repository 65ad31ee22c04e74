#pragma once

#include "engine/sprites/skeleton_holder.h"
#include "engine/sprites/world_sprite.h"

namespace zembrel {

// A skeleton drawn in the world, among the world sprites. Its bones stay in the skeleton's space: the object places,
// turns and scales the whole.
//
//   <SkeletonAnimation skeleton="skeletons/walker.json" animation="walk" sortingOrder="5"/>
//
// Fields: those of WorldSprite and SkeletonHolder.
class SkeletonAnimation : public WorldSprite, public SkeletonHolder {
 public:
  static void Describe(Fields<SkeletonAnimation>& f);

  // Where a bone is in the world now.
  Vec3 BoneWorldPosition(std::string_view bone) const { return ToWorld(player.BoneWorldPosition(bone)); }
  // The hit areas' points in the world's x and y, for polygon colliders and 2D queries.
  std::vector<std::vector<Vec2>> WorldHitAreas() const;

 private:
  void OnCreate() override;
  void OnUpdate() override;
  void BuildMesh(Mesh& mesh) override;
};

}  // namespace zembrel
