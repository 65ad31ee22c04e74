/*
 * Builds click areas from a skeleton's bounding boxes, and offers a load check that fills a
 * container with skeleton copies and times it. For the click areas, each hit area becomes a child
 * object with a trigger polygon, placed and scaled after its bone. The load check keeps its copies
 * in a list, so that `Clear` can remove them later.
 */
#include "minigames/pavlune/skeletal_hit_areas.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/scene/scene.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(SkeletalClickDetection);
ZEMBREL_COMPONENT(SkeletalSceneTest);

void SkeletalClickDetection::Describe(Fields<SkeletalClickDetection>& f) { f.Add(FIELD(skeleton)); }

void SkeletalClickDetection::Init() {
  if (!skeleton) skeleton = Get<SkeletonAnimation>();
  AddPolygonCollidersToAllSlots();
}

// Removes the earlier colliders first, so a repeated call rebuilds them instead of doubling them.
// When the skeleton is missing or not loaded, the old ones are gone and none are made.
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
    // The vertices are a flat list of x and y in turn, so 8 numbers make 4 points. An odd length
    // was turned away above, since its last x would have no y.
    for (size_t i = 0; i + 1 < area.vertices.size(); i += 2)
      points.emplace_back(area.vertices[i], area.vertices[i + 1]);
    collider->SetPoints(std::move(points));
    UpdateColliderTransform(*holder, area.bone);
    colliderGOs.push_back(holder);
  }
}

// Places the collider by the bone's pose as it stands at the time of the call; the skeleton must
// be set and loaded.
void SkeletalClickDetection::UpdateColliderTransform(Object& colliderTransform, int bone) {
  const SkeletonPose& pose = skeleton->Player().Pose();
  const Vec2 position = pose.WorldPosition(bone);
  const Vec2 scale = pose.WorldScale(bone);
  // World units per skeleton unit, in the skeleton object's own space.
  const float objectScale = glm::length(Vec3(skeleton->GetObject().WorldMatrix()[0]));
  // The object's own scale is divided out because a child's local values are multiplied by it
  // again. An item scale of 0.02 on an object scaled by 2 gives a unit of 0.01, so a bone at (100,
  // 50) lands at local (1, 0.5). An object scale of 0 falls back to 1 to avoid dividing by zero.
  const float unit = objectScale > 0 ? glm::length(Vec3(skeleton->ItemTransform()[0])) / objectScale : 1;
  colliderTransform.SetLocalPosition(Vec3(position * unit, 0));
  colliderTransform.SetLocalRotation(pose.WorldRotation(bone));
  colliderTransform.SetLocalScale(Vec3(scale.x * unit, scale.y * unit, 1));
}

void SkeletalSceneTest::Describe(Fields<SkeletalSceneTest>& f) {
  f.Add(FIELD(templates))
      .Add(FIELD(container))
      .Add(FIELD(report))
      .Method("Genertate", &SkeletalSceneTest::Genertate, InspectorButtonAttribute("Generate"))
      .Method("Clear", &SkeletalSceneTest::Clear, InspectorButtonAttribute("Clear"));
}

// Each run adds `kCopies` more without removing the earlier ones, so the report's count grows
// until `Clear`, while the log gives the number made in this run. Without templates or a container
// it returns 0.
double SkeletalSceneTest::Genertate() {
  if (templates.empty() || !container) {
    LogError("{} needs templates and a container to fill", GetObject().Path());
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  Random& random = Shared<Random>();
  for (int i = 0; i < kCopies; ++i) {
    const Ref<Object>& chosen = random.Pick(templates);
    const Ref<Object> copy = chosen->Clone(container);
    copy->SetLocalPosition(Vec3(random.Range(-kHalfSpread, kHalfSpread), random.Range(-kHalfSpread, kHalfSpread), 0));
    Vec3 local = copy->LocalPosition();
    // Depth follows height: a copy placed higher gets a larger z. The world y is read after the
    // random position is set, since it depends on it.
    local.z += copy->WorldPosition().y;
    copy->SetLocalPosition(local);
    copy->SetActive(true);
    copies.push_back(copy);
  }
  // Sorts the whole list from the highest copy to the lowest, including copies from earlier runs.
  std::ranges::sort(copies, std::greater{}, [](const Ref<Object>& copy) { return copy->WorldPosition().y; });
  for (const Ref<Object>& copy : copies) {
    if (const Ref<SkeletonAnimation> skeletal = copy->GetInChildren<SkeletonAnimation>(Inactive::Include)) {
      skeletal->SetSortingOrder(kSortingOrder);
    }
  }
  // Taken before the log and the label are written, so the time covers the cloning, the sorting
  // and the sorting orders but not the reporting.
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  LogError("Skeletal load check: {} copies in {:.1f} ms", kCopies, milliseconds);
  if (report) report->SetText(fmt::format("{} skeletons: {:.1f} ms", copies.size(), milliseconds));
  return milliseconds;
}

void SkeletalSceneTest::Clear() {
  // The exchange empties the list before anything is destroyed, so a second `Clear` finds nothing
  // to do.
  for (const Ref<Object>& copy : std::exchange(copies, {})) {
    if (copy) copy->Destroy();
  }
  if (report) report->SetText("");
}

}  // namespace zembrel::pavlune
