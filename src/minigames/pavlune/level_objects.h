#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/collider_2d.h"
#include "engine/sprites/skeleton_animation.h"
#include "minigames/pavlune/scope.h"

// The components that a city level template is made of: its settings, its items and groups, and its paths. A level
// is an object template with this layout:
//
//   <root: LevelSettings>
//     <map root>
//       Board     each child a board item (Item_MorvaneEditor, its visual the first child)
//       Target    each child a goal item
//       Group     each child a group (Item_MorvaneEditor of type GroupItem and Group_MorvaneEditor); its members
//       PathRoot  one child per path, named by the path id; its children are the points, in order
//     <the map's drag area: BoxCollider2D and MapClickDetection>
namespace zembrel::pavlune {

// What the level's author chose.
enum class Difficulty { Normal = 0, Hard = 1, VeryHard = 2 };

// board item, a piece of scenery, or a goal item.
enum class Item_EditType { Board = 0, Patch = 1, Target = 2 };
enum class ItemType { ImageItem = 0, SkeletalItem = 1, GroupItem = 2 };
enum class E_ItemTypeOnMap {
  None = 0,
  ImageTemplate_Building = 1,
  ImageTemplate_NonBuilding = 2,
  ImageTemplate_Patch = 3,
  SkeletalItem_Movable = 4,
  SkeletalItem_NonMovable = 5,
};
enum class GroupType { None = 0, OrderHasError = 1, AllItemHasOrder = 2 };

constexpr std::string_view EnumNames(Item_EditType) { return "Board Patch Target"; }
constexpr std::string_view EnumNames(ItemType) { return "ImageItem SkeletalItem GroupItem"; }
constexpr std::string_view EnumNames(E_ItemTypeOnMap) {
  return "None ImageTemplate_Building ImageTemplate_NonBuilding ImageTemplate_Patch SkeletalItem_Movable "
         "SkeletalItem_NonMovable";
}
// A name of the enumeration, or a number, which may lie outside it.
void ParseField(std::string_view text, Difficulty& value);

// On the template's root. A template without values gives a 180 s level of difficulty Normal.
class LevelSettings : public Component {
 public:
  static void Describe(Fields<LevelSettings>& f);

  int TimeLimit() const { return timeLimit; }
  // The stored value, which may lie outside the enumeration.
  Difficulty GetDifficulty() const { return difficulty; }

  int timeLimit = 180;
  Difficulty difficulty = Difficulty::Normal;
  bool turnOn_GrassEffect = false;
};

class Group_MorvaneEditor;
class Map_MorvaneEditor;

// One item of a level: a board item, a goal item, a group or a group member. The stored fields are the level's data;
// the rest is the item's state while it is on the map. A moving item walks its `path` in a loop, and a moving skeletal
// item shows the direction collider ("LeftIn" ... "RightOut") of the way it goes.
class Item_MorvaneEditor : public Component {
 public:
  static void Describe(Fields<Item_MorvaneEditor>& f);

  // Authoring: stores the values, sets the speed to 2.5 and mirrors the visual.
  void Init(Item_EditType type, bool hasSkeletal, bool hasEffect, bool mirrored);
  void UpdateScale();
  void SetParent(Ref<Object> typeRoot, Ref<Object> orderRoot);
  void SetOrder(Ref<Object> typeRoot) { _typeRoot = typeRoot; }
  void SetGroup(Ref<Group_MorvaneEditor> group);
  void RemoveSelfInGroup();
  void ChangeType(Item_EditType type) { _editType = type; }
  void SetItemType(ItemType type) { _itemType = type; }
  void SetItemName(std::string name) { _itemName = std::move(name); }
  void SetMovePoints(std::vector<Vec2> points) { _movePoints = std::move(points); }
  void SetPathID(std::string id) { selectedPathID = std::move(id); }
  void SetSpriteRenderer(Ref<WorldSprite> renderer) { _spriteRenderer = renderer; }
  void SetColliderMinPos(Vec2 v) { ColliderMinPos = v; }
  void SaveOffsetOnBar(Vec2 v) { barOffset = v; }
  void SaveSizeOnBar(Vec2 v) { barSize = v; }
  void SaveOffsetOnTarget(Vec2 v) { targetOffset = v; }
  void SaveSizeOnTarget(Vec2 v) { targetSize = v; }

  ItemType GetItemType() const { return _itemType; }
  Item_EditType EditType() const { return _editType; }
  const std::string& ItemName() const { return _itemName; }
  Ref<WorldSprite> SpriteRenderer() const { return _spriteRenderer; }
  Ref<Map_MorvaneEditor> LevelMap() const { return _map; }
  void SetLevelMap(Ref<Map_MorvaneEditor> map) { _map = map; }
  bool HasSkeletal() const { return _hasSkeletal; }
  bool HasEffect() const { return _hasEffect; }
  Ref<Object> TypeRoot() const { return _typeRoot; }
  Ref<Object> ParentRoot() const { return _parentRoot; }
  bool HasGroup() const { return _hasGroup; }
  Ref<Group_MorvaneEditor> GroupItem() const { return groupItem; }
  const std::vector<Vec2>& MovePoints() const { return _movePoints; }
  float MoveSpeed() const { return moveSpeed; }
  bool PausedMovement() const { return pausedMovement; }
  // Mirrored: its horizontal scale is negative.
  bool IsMirrored() const;

  // A path id that is neither empty nor "Empty".
  bool HaveMovingPath() const;
  // Shifts the points so that the path starts where the item stands and places the item on it by `elapsedTimeRate`.
  // A path of fewer than two points leaves the item standing, with a log.
  void SetPath(std::vector<Vec3> points);
  // One frame's step along the path.
  void MoveAlongPath();
  void PauseMovement() { pausedMovement = true; }
  void ResumeMovement() { pausedMovement = false; }
  void ClearPath();
  // Takes the path named by the id from the map's paths and starts on it.
  void StartMove(Ref<Map_MorvaneEditor> map, const std::string& pathId);

  void SetSkeletalAnimationStage(const std::string& name);
  bool SetSkeletonAnimation(const std::string& name);
  void ShowCollider(const std::string& name);
  Ref<SkeletonAnimation> GetSkeletonAnimation() const;
  std::optional<std::string> GetSkeletonAnimationName() const;
  bool CheckHasSkeletonAnimationName(const std::string& name) const;
  static std::string MapAnimationToColliderName(const std::string& name);

  // Stored.
  bool hasGrassEffect = false;
  bool useLongGrassEffect = false;
  bool grassEffectNeedFilp = false;
  E_ItemTypeOnMap _ItemTypeOnMap = E_ItemTypeOnMap::None;
  ItemType _itemType = ItemType::ImageItem;
  Ref<WorldSprite> _spriteRenderer;
  std::string _itemName;
  Item_EditType _editType = Item_EditType::Board;
  bool _hasGroup = false;
  Ref<Group_MorvaneEditor> groupItem;
  float moveSpeed = 3;
  std::string selectedPathID;
  float elapsedTimeRate = 0;
  float totalDuration = 0;
  Vec2 ColliderMinPos{0};
  Vec2 barOffset{0};
  Vec2 barSize{0};
  Vec2 targetOffset{0};
  Vec2 targetSize{0};
  std::vector<Vec3> path;

  // State on the map.
  int currentPointIndex = 0;
  // The frame in which a group last took its step, carried by one of its members.
  std::int64_t steppedFrame = -1;
  std::map<std::string, Ref<PolygonCollider2D>> colliderMap;

 private:
  void OnDestroy() override;
  Task<> ConvertElapsedTimeRateToPosition();
  void GetAllCollider();
  void ClearCollider();

  Ref<Map_MorvaneEditor> _map;
  bool _hasSkeletal = false;
  bool _hasEffect = false;
  Ref<Object> _typeRoot;
  Ref<Object> _parentRoot;
  std::vector<Vec2> _movePoints;
  bool filp = false;
  bool pausedMovement = false;
  CancellationSource _cts;
};

// A group of items. Members in `collectOrder` and not in `noneCollectOrder` are collected in that order.
class Group_MorvaneEditor : public Component {
 public:
  static void Describe(Fields<Group_MorvaneEditor>& f);

  void RemoveItem(const Ref<Item_MorvaneEditor>& item);
  GroupType IsAllItemHasOrder() const;
  void SetMovePoints(std::vector<Vec2> points) { movePoints = std::move(points); }

  std::vector<Ref<Item_MorvaneEditor>> collectOrder;
  std::vector<Ref<Item_MorvaneEditor>> noneCollectOrder;
  std::vector<Vec2> movePoints;
};

// The level's paths, by id.
class Map_MorvaneEditor : public Component {
 public:
  static void Describe(Fields<Map_MorvaneEditor>& f);

  void GetPathsInMap();
  // The point objects of the path of that root name; empty, with a warning, when there is none.
  std::vector<Ref<Object>> GetPathNode(const std::string& pathRootName) const;
  void ConvertNodePathsToPointPaths();
  void AddPath(const std::string& id, std::vector<Vec2> points) { allPaths[id] = std::move(points); }
  void RemovePath(const std::string& id);
  int DicCount() const { return static_cast<int>(allPaths.size()); }

  Ref<Object> pathGO;
  std::map<std::string, std::vector<Vec2>> allPaths;
  std::vector<std::pair<Ref<Object>, std::vector<Ref<Object>>>> allPaths_GONode;
};

// Names of the way an item goes.
namespace SkeletalAnimationState {

// "RightIn" (x and y above 0), "LeftIn", "LeftOut", "RightOut", or "原点" when a component is 0.
std::string GetQuadrant(float x, float y);
std::string GetMovingState(Vec2 start, Vec2 end);
// In degrees, from 0 (the same way) to 180 (opposite ways).
double AngleBetweenVectors(std::pair<double, double> u, std::pair<double, double> v);

}  // namespace SkeletalAnimationState

}  // namespace zembrel::pavlune
