#include "minigames/pavlune/skeletal_hit_areas.h"

#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(SkeletalClickDetection);

void SkeletalClickDetection::Describe(Fields<SkeletalClickDetection>& f) { f.Add(FIELD(skeleton)); }

void SkeletalClickDetection::Init() {
  if (!skeleton) skeleton = Get<SkeletonAnimation>();
  AddPolygonCollidersToAllSlots();
}

void SkeletalClickDetection::AddPolygonCollidersToAllSlots() {
  for (const Ref<Object>& made : colliderGOs) {
    if (made) made->DestroyNow();
  }
  colliderGOs.clear();
  if (!skeleton || !skeleton->Player().IsLoaded()) return;
  for (const auto& area : skeleton->Player().HitAreas()) {
    const std::string slot(area.slot);
    if (area.vertices.size() % 2 != 0) {
      LogError("Bounding Box vertices for slot '{}' have an invalid length: {}", slot, area.vertices.size());
      continue;
    }
    const Ref<Object> holder = Object::Create(slot + "_Collider", GetObject());
    const auto collider = holder->Add<PolygonCollider2D>();
    collider->SetTrigger(true);
    std::vector<Vec2> points;
    for (size_t i = 0; i + 1 < area.vertices.size(); i += 2)
      points.emplace_back(area.vertices[i], area.vertices[i + 1]);
    collider->SetPoints(std::move(points));
    UpdateColliderTransform(*holder, area.bone);
    colliderGOs.push_back(holder);
  }
}

void SkeletalClickDetection::UpdateColliderTransform(Object& colliderTransform, int bone) {
  const SkeletonPose& pose = skeleton->Player().Pose();
  const Vec2 position = pose.WorldPosition(bone);
  const Vec2 scale = pose.WorldScale(bone);
  // World units per skeleton unit, in the skeleton object's own space.
  const float objectScale = glm::length(Vec3(skeleton->GetObject().WorldMatrix()[0]));
  const float unit = objectScale > 0 ? glm::length(Vec3(skeleton->ItemTransform()[0])) / objectScale : 1;
  colliderTransform.SetLocalPosition(Vec3(position * unit, 0));
  colliderTransform.SetLocalRotation(pose.WorldRotation(bone));
  colliderTransform.SetLocalScale(Vec3(scale.x * unit, scale.y * unit, 1));
}

}  // namespace zembrel::pavlune
