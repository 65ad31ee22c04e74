/*
 * Walks an object round the children of `path` in an endless loop and places the town under its
 * holder. Each frame moves the walker toward the current child in local coordinates, then derives
 * its depth, facing and animation.
 */
#include "launch/demos/city.h"

#include "engine/async/scheduler.h"
#include "engine/scene/templates.h"

namespace zembrel::launch {
namespace {

// How much deeper an object lies for each world unit that it stands higher on the map.
constexpr float kDepthPerHeight = 0.01f;
constexpr float kArrived = 0.01f;

}  // namespace

ZEMBREL_COMPONENT(CityWalker);
ZEMBREL_COMPONENT(CityDemo);

void CityWalker::Describe(Fields<CityWalker>& f) { f.Add(FIELD(path)).Add(FIELD(speed)); }

void CityWalker::OnCreate() { skeleton = Get<SkeletonAnimation>(); }

void CityWalker::OnUpdate() {
  if (!path || path->ChildCount() == 0) return;
  Object& object = GetObject();
  // Wraps past the last child to the first, and keeps the index valid if children have been
  // removed.
  target %= path->ChildCount();
  const Vec2 goal = Vec2(path->Child(target)->LocalPosition());
  const Vec2 here = Vec2(object.LocalPosition());
  const Vec2 toGoal = goal - here;
  const float step = speed * Time::Delta();
  const float distance = glm::length(toGoal);
  // A goal within one step is taken exactly, which prevents overshooting and a division by a zero
  // distance.
  const Vec2 next = distance <= step ? goal : here + toGoal / distance * step;
  if (distance <= step + kArrived) ++target;
  object.SetLocalPosition(Vec3(next, next.y * kDepthPerHeight));
  // A nearly vertical leg keeps the previous facing.
  if (std::abs(toGoal.x) > kArrived) {
    const Vec3 scale = object.LocalScale();
    object.SetLocalScale({std::copysign(std::abs(scale.x), toGoal.x), scale.y, scale.z});
  }
  // Restarting the animation every frame would hold it at its beginning.
  if (skeleton && skeleton->Player().IsLoaded() && skeleton->Player().CurrentAnimation(0) != "walk") {
    skeleton->Player().SetAnimation(0, "walk", true);
  }
}

void CityDemo::Describe(Fields<CityDemo>& f) { f.Add(FIELD(townTemplate)).Add(FIELD(holder)); }

void CityDemo::OnCreate() { Instantiate(townTemplate, holder); }

}  // namespace zembrel::launch
