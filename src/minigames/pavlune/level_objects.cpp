/*
 * Gives the level's authored objects their behaviour: reading stored fields, moving items along
 * paths, matching skeleton animation and hit collider to the direction of travel, and keeping
 * group and path lists. `SetPath` is the way into movement: it checks and shifts the points, picks
 * the first direction and starts the coroutine that applies the starting offset, after which
 * `MoveAlongPath` advances the item one step per call. These share `path`, `currentPointIndex` and
 * `moveSpeed`, and a path of fewer than two points or a speed of zero means standing still. On the
 * map side, `GetPathsInMap` has to fill the node list before paths can be looked up or converted.
 */
#include "minigames/pavlune/level_objects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace zembrel::pavlune {
namespace {

constexpr float kMoveSpeed = 2.5f;
// Coming this close to a point, in world units, counts as reaching it, so an item can turn to the
// next leg without landing exactly on the point.
constexpr float kArrived = 0.1f;
constexpr std::string_view kNoPath = "Empty";
constexpr std::string_view kColliderSuffix = "_Collider";
constexpr int kDirectionColliders = 4;

}  // namespace

ZEMBREL_COMPONENT(LevelSettings);
ZEMBREL_COMPONENT(Item_MorvaneEditor);
ZEMBREL_COMPONENT(Group_MorvaneEditor);
ZEMBREL_COMPONENT(Map_MorvaneEditor);

// Takes a number or a name. The whole text must be the number: "2" is stored as value 2, while
// "2x" stops early and is looked up as a name. Numbers are not limited to the named values;
// `GetGamePlayDifficulty` plays those it does not know as Easy.
void ParseField(std::string_view text, Difficulty& value) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size()) {
    value = static_cast<Difficulty>(number);
    return;
  }
  value = static_cast<Difficulty>(IndexOfName(text, "Normal Hard VeryHard"));
}

void LevelSettings::Describe(Fields<LevelSettings>& f) {
  f.Add(FIELD(timeLimit)).Add(FIELD(difficulty)).Add(FIELD(turnOn_GrassEffect));
}

void Item_MorvaneEditor::Describe(Fields<Item_MorvaneEditor>& f) {
  f.Add(FIELD(hasGrassEffect))
      .Add(FIELD(useLongGrassEffect))
      .Add(FIELD(grassEffectNeedFilp))
      .Add(FIELD(_ItemTypeOnMap))
      .Add(FIELD(_itemType))
      .Add(FIELD(_spriteRenderer))
      .Add(FIELD(_itemName))
      .Add(FIELD(_editType))
      .Add(FIELD(_hasGroup))
      .Add(FIELD(groupItem))
      .Add(FIELD(moveSpeed))
      .Add(FIELD(selectedPathID))
      .Add(FIELD(elapsedTimeRate))
      .Add(FIELD(totalDuration))
      .Add(FIELD(ColliderMinPos))
      .Add(FIELD(barOffset))
      .Add(FIELD(barSize))
      .Add(FIELD(targetOffset))
      .Add(FIELD(targetSize))
      .Add(FIELD(path));
}

void Item_MorvaneEditor::Init(Item_EditType type, bool hasSkeletal, bool hasEffect, bool mirrored) {
  _editType = type;
  _hasSkeletal = hasSkeletal;
  _hasEffect = hasEffect;
  filp = mirrored;
  moveSpeed = kMoveSpeed;
  // Has to follow the assignment of `filp`, which it reads.
  UpdateScale();
}

// A group, or an item without children, is mirrored as a whole; otherwise just the first child is.
// The scale is replaced, not multiplied, so any other size set on that object is lost.
void Item_MorvaneEditor::UpdateScale() {
  Object& self = GetObject();
  const Ref<Object> target =
      _itemType == ItemType::GroupItem || self.ChildCount() == 0 ? Ref<Object>(self) : self.Child(0);
  target->SetLocalScale(Vec3(filp ? -1 : 1, 1, 1));
}

// Only `orderRoot` becomes the parent in the scene; `typeRoot` is merely remembered.
void Item_MorvaneEditor::SetParent(Ref<Object> typeRoot, Ref<Object> orderRoot) {
  GetObject().SetParent(orderRoot);
  _typeRoot = typeRoot;
  _parentRoot = orderRoot;
}

void Item_MorvaneEditor::SetGroup(Ref<Group_MorvaneEditor> group) {
  groupItem = group;
  _hasGroup = true;
}

// Takes the item out of the group's order lists; `groupItem` and `_hasGroup` stay set.
void Item_MorvaneEditor::RemoveSelfInGroup() {
  if (groupItem) groupItem->RemoveItem(this);
}

bool Item_MorvaneEditor::IsMirrored() const { return GetObject().LocalScale().x < 0; }

bool Item_MorvaneEditor::HaveMovingPath() const { return !selectedPathID.empty() && selectedPathID != kNoPath; }

void Item_MorvaneEditor::SetPath(std::vector<Vec3> points) {
  if (points.size() < 2) {
    LogError("{}: its path \"{}\" has {} point(s) and needs two or more, so it stands still", GetObject().Path(),
             selectedPathID, points.size());
    ClearPath();
    return;
  }
  // Each leg's time is its length over the speed: without a speed forwards the item would leave the map.
  if (!(moveSpeed > 0) || !std::isfinite(moveSpeed)) {
    LogError("{}: its path \"{}\" has a speed of {}, so it stands still", GetObject().Path(), selectedPathID,
             moveSpeed);
    ClearPath();
    return;
  }
  // Moves the whole path so that its first point falls on the item. With the item at (5, 0, 0) and
  // points (1, 1, 0) and (3, 1, 0), the shift is (-4, 1, 0) and the path becomes (5, 0, 0) and (7,
  // 0, 0).
  const Vec3 shift = points[0] - GetObject().WorldPosition();
  path.clear();
  for (const Vec3& point : points) path.push_back(point - shift);
  currentPointIndex = 0;
  if (GetSkeletonAnimation()) {
    SetSkeletalAnimationStage(SkeletalAnimationState::GetMovingState(Vec2(path[0]), Vec2(path[1])));
    // The count means something only after the call above, since `ShowCollider` is what collects
    // the colliders. Groups that contain a skeleton come through here too.
    if (colliderMap.size() != kDirectionColliders) {
      LogError("{}: a moving skeletal item needs {} direction colliders and has {}, so it stands still",
               GetObject().Path(), kDirectionColliders, colliderMap.size());
      ClearPath();
      return;
    }
  }
  ConvertElapsedTimeRateToPosition().Forget();
}

// Places the item part-way along its path. Legs of 5 and 10 units at speed 2.5 last 2 and 4
// seconds, 6 in total; a rate of 0.5 gives 3 seconds, which uses up the first leg and leaves 1 of
// the 4 seconds, so the item starts a quarter along the second leg. A rate of 1.5 gives 9 seconds,
// more than both legs, and the item stays at its first point.
Task<> Item_MorvaneEditor::ConvertElapsedTimeRateToPosition() {
  std::vector<float> durations;
  totalDuration = 0;
  for (size_t j = 0; j + 1 < path.size(); ++j) {
    durations.push_back(glm::distance(path[j], path[j + 1]) / moveSpeed);
    totalDuration += durations.back();
  }
  const CancellationToken token = _cts.Token();
  if (elapsedTimeRate < 0) {
    // A negative rate is a delayed start: with a 6 second lap, -0.5 holds the item for 3 seconds.
    // The zero speed makes `MoveAlongPath` return at once meanwhile, and the leg times above must
    // be worked out before it is set.
    const float speed = std::exchange(moveSpeed, 0.0f);
    // A file's rate may ask for more laps, or a lap may last longer, than a wait can count: it waits as long as it can.
    const double holdMs = std::abs(double{elapsedTimeRate} * totalDuration * 1000);
    co_await DelayMs(static_cast<int>(std::min(holdMs, double{std::numeric_limits<int>::max()})), token);
    moveSpeed = speed;
  }
  // After a hold this is negative, so the first leg is chosen and the clamp below puts the item on
  // its first point.
  float b = totalDuration * elapsedTimeRate;
  for (size_t i = 1; i <= durations.size(); ++i) {
    if (b > durations[i - 1]) {
      b -= durations[i - 1];
      continue;
    }
    // Picked while it waited (its movement paused), it is on the bar or back where it was picked: it stays there.
    if (token.IsCancelled() || pausedMovement || path.size() < 2) co_return;
    // Two equal points make a leg of no duration, which must not be divided by.
    const float t = durations[i - 1] > 0 ? std::clamp(b / durations[i - 1], 0.0f, 1.0f) : 0.0f;
    GetObject().SetWorldPosition(path[i - 1] + (path[i] - path[i - 1]) * t);
    // Leg `i - 1` ends at point `i`, which becomes the next target.
    currentPointIndex = static_cast<int>(i);
    co_return;
  }
}

void Item_MorvaneEditor::MoveAlongPath() {
  // A path that a level file stores as it is has not been through `SetPath`: one of a single point has no way to go,
  // and a speed of none, or backwards, would hold the item still or walk it off the map.
  if (path.size() < 2 || !(moveSpeed > 0)) return;
  Object& self = GetObject();
  // Past the last point the item jumps to the first instead of travelling there, so a path looks
  // closed only if its last point lies on its first.
  if (currentPointIndex >= static_cast<int>(path.size())) {
    currentPointIndex = 0;
    self.SetWorldPosition(path[0]);
  }
  const Vec3 target = path[currentPointIndex];
  const Vec3 here = self.WorldPosition();
  const Vec3 toTarget = target - here;
  const float step = moveSpeed * Time::Delta();
  const float distance = glm::length(toTarget);
  // Never steps past the target, and at a distance of zero takes the first branch, which avoids
  // dividing by zero.
  const Vec3 next = distance <= step ? target : here + toTarget / distance * step;
  if (_spriteRenderer) {
    Object& drawn = _spriteRenderer->GetObject();
    const Vec3 local = drawn.LocalPosition();
    // The drawn object's local z follows the item's world y, so its depth changes as it moves up
    // or down the map.
    drawn.SetLocalPosition(Vec3(local.x, local.y, next.y));
  }
  self.SetWorldPosition(next);
  if (glm::distance(next, target) < kArrived) {
    const size_t from = static_cast<size_t>(currentPointIndex);
    // The animation is chosen for the leg about to start. On reaching the last of three points,
    // index 2, that is the leg from point 0 to point 1, because the next call jumps back to the
    // start.
    const bool last = from + 1 >= path.size();
    const Vec2 start = Vec2(last ? path[0] : path[from]);
    const Vec2 end = Vec2(last ? path[1] : path[from + 1]);
    if (GetSkeletonAnimation()) SetSkeletalAnimationStage(SkeletalAnimationState::GetMovingState(start, end));
    ++currentPointIndex;
  }
}

void Item_MorvaneEditor::ClearPath() {
  path.clear();
  currentPointIndex = 0;
}

// Needs `GetPathsInMap` to have run on the map. An unknown id yields no points, which `SetPath`
// refuses, so the item stands still.
void Item_MorvaneEditor::StartMove(Ref<Map_MorvaneEditor> map, const std::string& pathId) {
  std::vector<Vec3> points;
  for (const Ref<Object>& point : map->GetPathNode(pathId)) points.push_back(point->WorldPosition());
  SetPath(points);
}

// One direction name, such as "LeftIn", serves both as the animation and as the choice of
// collider.
void Item_MorvaneEditor::SetSkeletalAnimationStage(const std::string& name) {
  LogDebug("animName: {}", name);
  SetSkeletonAnimation(name);
  ShowCollider(name);
}

// Returns null for item types other than groups and skeletal items, so callers also use it to ask
// whether there is a direction to animate. A skeletal item prefers the skeleton on its sprite's
// object and falls back to a search of its children, inactive ones included.
Ref<SkeletonAnimation> Item_MorvaneEditor::GetSkeletonAnimation() const {
  if (_itemType == ItemType::SkeletalItem && _spriteRenderer) {
    if (const auto skeleton = _spriteRenderer->GetObject().Get<SkeletonAnimation>()) return skeleton;
  }
  if (_itemType == ItemType::GroupItem || _itemType == ItemType::SkeletalItem) {
    return GetObject().GetInChildren<SkeletonAnimation>(Inactive::Include);
  }
  return nullptr;
}

bool Item_MorvaneEditor::SetSkeletonAnimation(const std::string& name) {
  const auto skeleton = GetSkeletonAnimation();
  if (!skeleton) {
    LogWarning("skeletonAnimation not found in {}", GetObject().Name());
    return false;
  }
  SkeletonPlayer& player = skeleton->Player();
  if (!player.IsLoaded()) {
    LogWarning("AnimationState is null.");
    return false;
  }
  // Both spellings of "no animation" clear the track, and that counts as success.
  if (name.empty() || name == "<empty>") {
    player.ClearTrack(0);
    return true;
  }
  if (!player.HasAnimation(name)) {
    LogWarning("skeletonAnimation not found {} in {}", name, GetObject().Name());
    return false;
  }
  // An animation already playing is left alone, so setting the same direction on every leg does
  // not restart its loop.
  if (player.CurrentAnimation(0) != name) player.SetAnimation(0, name, true);
  return true;
}

void Item_MorvaneEditor::ShowCollider(const std::string& name) {
  LogDebug("colliderMap.Count: {}", colliderMap.size());
  // Collected once and then reused; any count other than four starts the collection afresh.
  if (colliderMap.size() != kDirectionColliders) {
    ClearCollider();
    GetAllCollider();
  }
  for (auto& [key, collider] : colliderMap) {
    // Leaves active the collider whose mapped name equals the animation's; a name that matches
    // none switches them all off.
    if (collider) collider->GetObject().SetActive(MapAnimationToColliderName(key) == name);
  }
}

void Item_MorvaneEditor::GetAllCollider() {
  const auto skeleton = GetSkeletonAnimation();
  if (!skeleton) {
    LogError("SkeletonAnimation is null.");
    return;
  }
  for (const Ref<Object>& child : skeleton->GetObject().Children()) {
    const auto collider = child->Get<PolygonCollider2D>();
    if (!collider) continue;
    // Entries are keyed by object name and the first one stays. Four colliders of which two share
    // a name therefore count as three, and `SetPath` then refuses the path.
    if (colliderMap.contains(child->Name())) {
      LogWarning("Collider 已存在 {}.", child->Name());
      continue;
    }
    colliderMap.emplace(child->Name(), collider);
  }
}

void Item_MorvaneEditor::ClearCollider() {
  LogDebug("清空碰撞体");
  colliderMap.clear();
}

// Empty both when there is no skeleton and when track 0 plays nothing.
std::optional<std::string> Item_MorvaneEditor::GetSkeletonAnimationName() const {
  const auto skeleton = GetSkeletonAnimation();
  if (!skeleton) return std::nullopt;
  const std::string_view name = skeleton->Player().CurrentAnimation(0);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

bool Item_MorvaneEditor::CheckHasSkeletonAnimationName(const std::string& name) const {
  const auto skeleton = GetSkeletonAnimation();
  return skeleton && skeleton->Player().HasAnimation(name);
}

// Goes from collider name to animation name: "LeftIn_Collider" gives "LeftIn". Names other than
// the four direction colliders come back unchanged.
std::string Item_MorvaneEditor::MapAnimationToColliderName(const std::string& name) {
  for (const std::string_view direction : {"LeftIn", "LeftOut", "RightOut", "RightIn"}) {
    if (name == std::string(direction) + std::string(kColliderSuffix)) return std::string(direction);
  }
  return name;
}

// Cancels the token that a delayed start is waiting on.
void Item_MorvaneEditor::OnDestroy() { _cts.Cancel(); }

void Group_MorvaneEditor::Describe(Fields<Group_MorvaneEditor>& f) {
  f.Add(FIELD(collectOrder)).Add(FIELD(noneCollectOrder)).Add(FIELD(movePoints));
}

void Group_MorvaneEditor::RemoveItem(const Ref<Item_MorvaneEditor>& item) {
  std::erase(collectOrder, item);
  std::erase(noneCollectOrder, item);
}

GroupType Group_MorvaneEditor::IsAllItemHasOrder() const {
  if (collectOrder.empty()) return GroupType::None;
  // Compares with the number of direct children, whatever they are: three ordered items in a group
  // of four children are an order error. `noneCollectOrder` plays no part.
  if (static_cast<int>(collectOrder.size()) == GetObject().ChildCount()) return GroupType::AllItemHasOrder;
  LogError("{}，该Group 没有将全部Item加入排序", GetObject().Name());
  return GroupType::OrderHasError;
}

void Map_MorvaneEditor::Describe(Fields<Map_MorvaneEditor>& f) { f.Add(FIELD(pathGO)); }

// Rebuilds the list from scratch: each child of `pathGO` is a path, and that child's children are
// its points in order. Objects added later are not seen until this runs again.
void Map_MorvaneEditor::GetPathsInMap() {
  allPaths_GONode.clear();
  if (!pathGO) return;
  for (const Ref<Object>& root : pathGO->Children()) allPaths_GONode.emplace_back(root, root->Children());
}

std::vector<Ref<Object>> Map_MorvaneEditor::GetPathNode(const std::string& pathRootName) const {
  for (const auto& [root, points] : allPaths_GONode) {
    if (root && root->Name() == pathRootName) return points;
  }
  LogWarning("路径 ID {} 不存在！", pathRootName);
  return {};
}

void Map_MorvaneEditor::ConvertNodePathsToPointPaths() {
  allPaths.clear();
  for (const auto& [root, points] : allPaths_GONode) {
    std::vector<Vec2> positions;
    // These are positions local to the path's root, unlike the world positions that `StartMove`
    // uses. A missing point becomes (0, 0) so that later points keep their index.
    for (const Ref<Object>& point : points) positions.push_back(point ? Vec2(point->LocalPosition()) : Vec2(0));
    AddPath(root->Name(), std::move(positions));
  }
}

void Map_MorvaneEditor::RemovePath(const std::string& id) {
  if (allPaths.erase(id) == 0) LogWarning("路径 ID {} 不存在！", id);
}

namespace SkeletalAnimationState {

// The comparisons are strict, so a direction needs a change in both x and y to get one of the four
// names.
std::string GetQuadrant(float x, float y) {
  if (x > 0 && y > 0) return "RightIn";
  if (x < 0 && y > 0) return "LeftIn";
  if (x < 0 && y < 0) return "LeftOut";
  if (x > 0 && y < 0) return "RightOut";
  return "原点";
}

// From (1, 3) to (4, 1) the way is (3, -2), which is "RightOut".
std::string GetMovingState(Vec2 start, Vec2 end) {
  const Vec2 way = end - start;
  return GetQuadrant(way.x, way.y);
}

// The angle in degrees, from 0 to 180 and without a sign: (1, 0) and (0, 2) have a dot product of
// 0 and give 90. Neither vector may have zero length, as the quotient would be 0 / 0.
double AngleBetweenVectors(std::pair<double, double> u, std::pair<double, double> v) {
  const double dot = u.first * v.first + u.second * v.second;
  const double lengths = std::hypot(u.first, u.second) * std::hypot(v.first, v.second);
  // Rounding can take the cosine of two vectors that point the same way or opposite ways, a vector and itself
  // included, just past 1 or -1, where acos has no answer.
  return std::acos(std::clamp(dot / lengths, -1.0, 1.0)) * 57.29577951308232;
}

}  // namespace SkeletalAnimationState

}  // namespace zembrel::pavlune
