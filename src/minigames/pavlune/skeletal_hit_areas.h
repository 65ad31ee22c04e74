#pragma once

#include <vector>

#include "engine/canvas/text.h"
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

// A load check for a test scene: fills `container` with copies of skeletal templates, each chosen at random and put
// at random in a square about the container's origin, and logs how long that took. Copies higher up lie deeper.
class SkeletalSceneTest : public Component {
 public:
  static constexpr int kCopies = 300;
  static constexpr float kHalfSpread = 19.48f;
  static constexpr int kSortingOrder = 15;

  static void Describe(Fields<SkeletalSceneTest>& f);

  // Adds `kCopies` copies to those already made, and answers how many milliseconds it took. Without a template or a
  // container it logs the fault and makes none.
  double Genertate();
  void Clear();
  const std::vector<Ref<Object>>& Copies() const { return copies; }

 private:
  std::vector<Ref<Object>> templates;
  Ref<Object> container;
  // Shows the last time, when set.
  Ref<Text> report;
  std::vector<Ref<Object>> copies;
};

}  // namespace zembrel::pavlune
