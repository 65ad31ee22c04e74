#pragma once

#include <vector>

#include "engine/physics/collider_2d.h"
#include "engine/sprites/skeleton_animation.h"
#include "minigames/pavlune/scope.h"

namespace zembrel::pavlune {

// Gives a skeletal item a trigger polygon collider per bounding box of its skeleton, on the bone that carries it, so
// that a tap finds the item where its body is drawn. Placed once, when built.
class SkeletalClickDetection : public Component {
 public:
  static void Describe(Fields<SkeletalClickDetection>& f);

  void Init();
  void AddPolygonCollidersToAllSlots();
  void UpdateColliderTransform(Object& colliderTransform, int bone);

  Ref<SkeletonAnimation> skeleton;
  std::vector<Ref<Object>> colliderGOs;
};

}  // namespace zembrel::pavlune
