#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/ref.h"
#include "engine/core/math.h"

namespace zembrel {

class Component;
struct TypeInfo;

// Which pose an object keeps when it gets another parent.
enum class KeepPose { Local, World };
enum class Inactive { Skip, Include };

// Where an object lies in its parent. The anchors and the pivot are fractions of the parent's rectangle and of its own,
// with (0, 0) at the bottom left.
struct Placement {
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0};  // of the pivot, from the matching point between the anchors
  Vec2 sizeDelta{100};       // the size, less the distance between the anchors
  float z = 0;
  Vec3 rotation{0};  // degrees, applied about z, then x, then y
  Vec3 scale{1};

  bool operator==(const Placement&) const = default;
};

// A named node of the scene, with a rectangle, a pose and components. Its parent owns it; hold it as a `Ref<Object>`.
// Include component.h to use `Add`.
class Object final : public Mortal {
 public:
  // An empty, active object; a root of the scene if there is no parent.
  static Ref<Object> Create(std::string name, Ref<Object> parent = {});
  // A deep copy, with the same name, as the last child of `parent` or as a root. Declared fields are copied, and those
  // that point into this tree point into the copy. Its creation hooks have run on return if it is active.
  Ref<Object> Clone(Ref<Object> parent = {}) const;

  // Leaves its parent's children at once and is no longer drawn or found; hooks run and refs end when the frame does.
  void Destroy();
  void DestroyAfter(float seconds);
  void DestroyNow();
  void DestroyChildren();

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  const std::string& Tag() const { return tag; }
  void SetTag(std::string value) { tag = std::move(value); }
  int Layer() const { return layer; }
  void SetLayer(int value);
  // The names from the root down, joined by "/".
  std::string Path() const;

  // `Destroy` has been called on this object or an ancestor: it has left the scene, though its hooks are still to run.
  bool IsDoomed() const;

  bool IsActive() const { return active; }
  bool IsActiveInHierarchy() const { return activeInHierarchy; }
  void SetActive(bool value);

  // The tree. Later siblings are drawn above earlier ones.

  Ref<Object> Parent() const { return ParentPtr(); }
  // Becomes the last child of `newParent`, or a root.
  void SetParent(Ref<Object> newParent, KeepPose keep = KeepPose::Local);
  bool IsInside(const Object& ancestor) const;
  int ChildCount() const { return static_cast<int>(children.size()); }
  // Throws `InvalidArgument` outside 0..ChildCount() - 1.
  Ref<Object> Child(int index) const;
  // A snapshot, safe to walk while the tree changes.
  std::vector<Ref<Object>> Children() const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A child by name, or a descendant by a path of names. Inactive ones count. Empty if there is none.
  Ref<Object> Find(std::string_view path) const;
  // The first descendant of that name, depth first.
  Ref<Object> FindDeep(std::string_view descendantName) const;

  // Components. T may be a base class or an interface; a lookup that finds none gives an empty ref.

  template <class T>
  Ref<T> Add();
  template <class T>
  T* GetPtr() const {
    for (const auto& component : components) {
      if (T* found = dynamic_cast<T*>(component.get())) return found;
    }
    return nullptr;
  }
  template <class T>
  Ref<T> Get() const {
    return GetPtr<T>();
  }
  template <class T>
  Ref<T> GetOrAdd() {
    return GetPtr<T>() ? Get<T>() : Add<T>();
  }
  template <class T>
  std::vector<Ref<T>> GetAll() const {
    std::vector<Ref<T>> all;
    for (const auto& component : components) {
      if (T* found = dynamic_cast<T*>(component.get())) all.push_back(found);
    }
    return all;
  }
  // On this object or the nearest ancestor.
  template <class T>
  Ref<T> GetInParents() const {
    T* found = nullptr;
    for (const Object* object = this; object && !found; object = object->parent) found = object->GetPtr<T>();
    return found;
  }
  // On this object and its descendants, depth first.
  template <class T>
  Ref<T> GetInChildren(Inactive inactive = Inactive::Skip) const {
    T* found = nullptr;
    Search(inactive, [&](const Object& object) { return (found = object.GetPtr<T>()) != nullptr; });
    return found;
  }
  template <class T>
  std::vector<Ref<T>> GetAllInChildren(Inactive inactive = Inactive::Skip) const {
    std::vector<Ref<T>> all;
    Search(inactive, [&](const Object& object) {
      for (const Ref<T>& found : object.GetAll<T>()) all.push_back(found);
      return false;
    });
    return all;
  }
  // Visits this object and its descendants, depth first, until `stop` says so. It must not change the tree.
  Object* Search(Inactive inactive, const std::function<bool(const Object&)>& stop) const;

  // The rectangle. It is always up to date, also while inactive.

  const Placement& GetPlacement() const { return placement; }
  void SetPlacement(const Placement& value);
  Vec2 AnchorMin() const { return placement.anchorMin; }
  Vec2 AnchorMax() const { return placement.anchorMax; }
  void SetAnchors(Vec2 min, Vec2 max);
  Vec2 Pivot() const { return placement.pivot; }
  void SetPivot(Vec2 value) { Set(&Placement::pivot, value); }
  Vec2 AnchoredPosition() const { return placement.anchoredPosition; }
  void SetAnchoredPosition(Vec2 value) { Set(&Placement::anchoredPosition, value); }
  Vec2 SizeDelta() const { return placement.sizeDelta; }
  void SetSizeDelta(Vec2 value) { Set(&Placement::sizeDelta, value); }
  Vec2 Size() const { return size; }
  void SetSize(Vec2 value);  // whatever the anchors
  // The lower-left and upper-right corners, from the lower-left and upper-right anchors.
  Vec2 OffsetMin() const { return placement.anchoredPosition - placement.sizeDelta * placement.pivot; }
  Vec2 OffsetMax() const { return OffsetMin() + placement.sizeDelta; }
  void SetOffsets(Vec2 min, Vec2 max);
  void FillParent();
  // In its own space, where the pivot is the origin.
  Rect LocalRect() const { return {-size * placement.pivot, size}; }

  // The pose. Local is in the parent's space, from the parent's pivot; world is in world units.

  Vec3 LocalPosition() const { return {AnchorPoint() + placement.anchoredPosition, placement.z}; }
  void SetLocalPosition(Vec3 value);
  void SetLocalPosition(Vec2 value) { SetLocalPosition(Vec3(value, placement.z)); }
  Vec3 LocalScale() const { return placement.scale; }
  void SetLocalScale(Vec3 value) { Set(&Placement::scale, value); }
  void SetLocalScale(float value) { SetLocalScale(Vec3(value)); }
  Vec3 LocalRotation() const { return placement.rotation; }
  void SetLocalRotation(Vec3 degrees) { Set(&Placement::rotation, degrees); }
  void SetLocalRotation(float degreesAboutZ) { SetLocalRotation(Vec3(0, 0, degreesAboutZ)); }
  // The same rotation as a quaternion; the pose keeps Euler angles (see `EulerFromQuat`).
  Quat LocalRotationQuat() const { return QuatFromEuler(placement.rotation); }
  void SetLocalRotation(const Quat& value) { SetLocalRotation(EulerFromQuat(value)); }
  Quat WorldRotationQuat() const;
  void SetWorldRotation(const Quat& value);
  Vec3 WorldPosition() const { return WorldMatrix()[3]; }
  // Does nothing under a parent that is scaled to nothing.
  void SetWorldPosition(Vec3 value);
  Vec3 WorldScale() const;
  const Mat4& WorldMatrix() const {
    if (matrixStale) UpdateMatrix();
    return matrix;
  }
  Vec3 LocalToWorld(Vec3 point) const { return WorldMatrix() * Vec4(point, 1); }
  // The origin if this object is scaled to nothing.
  Vec3 WorldToLocal(Vec3 point) const;
  // The box around the rectangle's four corners.
  Rect WorldRect() const;

  // A change stamp tells one part of the scene whether it has moved, where the world's revision tells of any change:
  // a canvas keeps one so that it is walked again only when something in it changed. While kept, the stamp becomes
  // `World::Revision()` whenever this object, an ancestor or a descendant is placed, moved or resized. Other changes
  // only raise `World::UnplacedRevision()`.
  void KeepChangeStamp(bool value);
  std::uint64_t ChangeStamp() const { return changeStamp; }

  // For the engine's own walks, which do not change the tree.

  Object* ParentPtr() const { return parent && parent->parent ? parent : nullptr; }
  std::span<const std::shared_ptr<Object>> ChildSpan() const { return children; }
  std::span<const std::shared_ptr<Component>> ComponentSpan() const { return components; }

  // Use `Create`.
  Object() = default;
  ~Object() override;

 private:
  friend class Component;
  friend class TemplateBuilder;
  friend class World;

  using ComponentMaker = std::shared_ptr<void> (*)();
  class Copier;

  template <class V>
  void Set(V Placement::* member, V value) {
    Placement next = placement;
    next.*member = value;
    SetPlacement(next);
  }

  Component& Attach(const TypeInfo& type, ComponentMaker make);
  void Wake(Component& component);
  void Detach(Component& component);
  void Notify(void (Component::*hook)());

  Object& AddChild(std::shared_ptr<Object> child);
  std::shared_ptr<Object> LeaveParent();
  void RefreshActive();
  void SpreadActive(bool value, std::vector<Component*>& affected);
  void Collect(std::vector<Object*>& objects);
  // Runs the last hooks of this tree's components. False if none was left.
  bool RetireComponents();

  Vec2 AnchorPoint() const;
  Vec2 AnchorSpan() const;
  void RefreshSize(bool pivotChanged = false);
  void InvalidateMatrix();
  // Raises the world's revision, and the change stamps kept on this object and above it.
  void Moved();
  void StampBelow();
  void MarkStampsAbove();
  void UpdateMatrix() const;
  void AdoptWorldPose(Vec3 position, const Mat4& rotation, Vec3 scale);
  Mat4 WorldRotation() const;

  std::string name;
  std::string tag;
  int layer = 0;
  bool active = true;
  bool activeInHierarchy = false;
  bool doomed = false;
  mutable bool matrixStale = true;
  bool keepsStamp = false;
  bool stampsBelow = false;  // some descendant keeps a stamp, or once did
  std::uint64_t changeStamp = 0;
  Object* parent = nullptr;
  std::vector<std::shared_ptr<Object>> children;
  std::vector<std::shared_ptr<Component>> components;
  Placement placement;
  Vec2 size = placement.sizeDelta;
  mutable Mat4 matrix{1};
};

}  // namespace zembrel
