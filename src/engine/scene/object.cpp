/*
 * Keeps the scene tree: a parent owns its children through shared pointers, and each child points
 * back with a raw one. Objects enter a parent through `AddChild`, which settles size and pose
 * before it wakes components, and leave through `LeaveParent`, which hands their ownership to the
 * caller. `Destroy` only moves an object to the world's doomed list, while `DestroyNow` runs the
 * last hooks and takes the tree apart. Hooks may change the tree in the middle of these steps, so
 * the code takes snapshots, checks again after hooks and parks removed parts in the world's
 * graveyard to keep raw pointers valid.
 */
#include "engine/scene/object.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/async/wait.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

// An empty ref means the scene's root, but a ref to a destroyed object is an error.
Object& ParentOrRoot(const Ref<Object>& parent) { return parent.WasSet() ? *parent : World::Current().Root(); }

Task<> DestroyLater(Ref<Object> object, float seconds) {
  co_await Delay(seconds, object->DestroyToken());
  object->Destroy();
}

}  // namespace

// Copies in two passes: first the whole tree with its bare components, then the declared fields. A
// field may point to an object or component that comes later in the tree, so every twin must be
// known before any field is remapped.
class Object::Copier : public Remap {
 public:
  std::shared_ptr<Object> Copy(const Object& original) {
    auto copy = CopyTree(original);
    for (const auto& [from, to] : components) {
      // Casting to void gives the address of the most derived object, which the field accessors
      // expect when they cast back to the described class.
      from->type->CopyFields(dynamic_cast<const void*>(from), dynamic_cast<void*>(to), *this);
    }
    return copy;
  }

  Mortal* operator()(Mortal* original) const override {
    const auto found = twins.find(original);
    // Whatever lies outside the copied tree, null included, has no twin and is returned as it is,
    // so such refs keep their target.
    return found == twins.end() ? original : found->second;
  }

 private:
  std::shared_ptr<Object> CopyTree(const Object& original) {
    auto copy = Make<Object>();
    twins[&original] = copy.get();
    copy->name = original.name;
    copy->tag = original.tag;
    copy->layer = original.layer;
    copy->active = original.active;
    copy->placement = original.placement;
    copy->size = original.size;
    for (const auto& component : original.components) {
      // `Attach` runs no creation hooks; they wait until `AddChild` puts the finished copy into
      // the scene.
      Component& twin = copy->Attach(*component->type, component->make);
      twin.enabled = component->enabled;
      twins[component.get()] = &twin;
      components.emplace_back(component.get(), &twin);
    }
    for (const auto& child : original.children) {
      copy->children.push_back(CopyTree(*child));
      copy->children.back()->parent = copy.get();
    }
    return copy;
  }

  std::unordered_map<const Mortal*, Mortal*> twins;
  std::vector<std::pair<const Component*, Component*>> components;
};

Object::~Object() = default;

Ref<Object> Object::Create(std::string name, Ref<Object> parent) {
  Object& newParent = ParentOrRoot(parent);
  auto object = Make<Object>();
  object->name = std::move(name);
  return newParent.AddChild(std::move(object));
}

Ref<Object> Object::Clone(Ref<Object> newParent) const {
  Object& target = ParentOrRoot(newParent);
  const auto copy = Copier().Copy(*this);
  // The ref is taken before `AddChild`, whose hooks may already move or destroy the copy.
  const Ref<Object> result = copy.get();
  target.AddChild(copy);
  return result;
}

void Object::Destroy() {
  if (IsDestroyed() || std::exchange(doomed, true)) return;
  World::Current().doomed.push_back(LeaveParent());
}

void Object::DestroyAfter(float seconds) { DestroyLater(this, seconds).Forget(); }

void Object::DestroyNow() {
  if (IsDestroyed()) return;
  auto& graveyard = World::Current().graveyard;
  // An object that is already doomed has left its parent, so it must not leave again.
  if (!std::exchange(doomed, true)) graveyard.push_back(LeaveParent());

  // The hooks may bring more components in, or destroy this object themselves.
  while (RetireComponents()) {
    if (IsDestroyed()) return;
  }

  std::vector<Object*> objects;
  Collect(objects);
  std::vector<Component*> parts;
  for (Object* object : objects) {
    object->MarkDestroyed();
    object->activeInHierarchy = false;
    object->parent = nullptr;
    // The graveyard takes over ownership here, which keeps the raw pointers in `objects` and
    // `parts` valid for the loops below.
    for (const auto& child : std::exchange(object->children, {})) graveyard.push_back(child);
    for (const auto& component : std::exchange(object->components, {})) {
      component->MarkDestroyed();
      parts.push_back(component.get());
      graveyard.push_back(component);
    }
  }
  // Waits end only after the whole tree is marked and unlinked, so whatever they set off finds no
  // part of it half alive.
  for (Component* component : parts) component->EndWaits();
  for (Object* object : objects) object->EndWaits();
}

// `Destroy` takes the child out of this list at once, so the list is read afresh on each turn, and
// children added by a hook meanwhile go too.
void Object::DestroyChildren() {
  while (!children.empty()) children.back()->Destroy();
}

void Object::SetLayer(int value) {
  layer = value;
  World::Touch();
}

// `ParentPtr` is null directly below the scene's root, so the root's own name is left out: "OK" in
// "Menu" gives "Menu/OK".
std::string Object::Path() const { return ParentPtr() ? parent->Path() + "/" + name : name; }

void Object::SetActive(bool value) {
  if (IsDestroyed() || std::exchange(active, value) == value) return;
  World::Touch();
  parent->Notify(&Component::OnChildrenChanged);
  RefreshActive();
}

void Object::SetParent(Ref<Object> newParent, KeepPose keep) {
  Object& target = ParentOrRoot(newParent);
  if (doomed || IsDestroyed()) return;
  // `IsInside` also holds for the object itself. A cycle would make the recursive walks endless.
  if (target.IsInside(*this)) throw InvalidArgument(fmt::format("'{}' cannot be put inside itself", name));

  const Vec3 position = WorldPosition();
  const Mat4 rotation = WorldRotation();
  const Vec3 scale = WorldScale();
  const Vec2 oldSize = size;
  target.AddChild(LeaveParent());
  // The hooks run by the move may have destroyed the object. The size is restored first, since
  // with anchors set apart it depends on the new parent.
  if (keep == KeepPose::World && !IsDestroyed()) {
    SetSize(oldSize);
    AdoptWorldPose(position, rotation, scale);
  }
  Notify(&Component::OnParentChanged);
}

bool Object::IsInside(const Object& ancestor) const {
  return this == &ancestor || (parent && parent->IsInside(ancestor));
}

Ref<Object> Object::Child(int index) const {
  if (index < 0 || index >= ChildCount()) {
    throw InvalidArgument(fmt::format("'{}' has {} children, so no child {}", Path(), ChildCount(), index));
  }
  return children[index].get();
}

std::vector<Ref<Object>> Object::Children() const {
  std::vector<Ref<Object>> snapshot;
  for (const auto& child : children) snapshot.emplace_back(child.get());
  return snapshot;
}

int Object::SiblingIndex() const {
  // A doomed object still has `parent` set but is no longer in its list.
  if (!parent || doomed) return 0;
  const auto found = std::ranges::find(parent->children, this, &std::shared_ptr<Object>::get);
  return static_cast<int>(found - parent->children.begin());
}

void Object::SetSiblingIndex(int index) {
  if (!parent || doomed) return;
  auto& siblings = parent->children;
  const int from = SiblingIndex();
  // The index counts the list after removal: in A B C D, moving A to 2 leaves B C D and inserts
  // before D, giving B C A D.
  const int to = std::clamp(index, 0, parent->ChildCount() - 1);
  if (from == to) return;
  auto self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + from);
  siblings.insert(siblings.begin() + to, std::move(self));
  World::Touch();
  parent->Notify(&Component::OnChildrenChanged);
}

void Object::SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }

Ref<Object> Object::Find(std::string_view path) const {
  const auto slash = path.find('/');
  for (const auto& child : children) {
    if (child->name != path.substr(0, slash)) continue;
    // Only the first child of a matching name is followed; if the rest of the path fails there,
    // later siblings of that name are not tried.
    return slash == std::string_view::npos ? Ref<Object>(child.get()) : child->Find(path.substr(slash + 1));
  }
  return nullptr;
}

Ref<Object> Object::FindDeep(std::string_view descendantName) const {
  return Search(Inactive::Include,
                [&](const Object& object) { return &object != this && object.name == descendantName; });
}

Object* Object::Search(Inactive inactive, const std::function<bool(const Object&)>& stop) const {
  if (stop(*this)) return const_cast<Object*>(this);
  for (const auto& child : children) {
    // Skips the inactive child's whole subtree. The object where the search starts is tested even
    // if inactive.
    if (inactive == Inactive::Skip && !child->active) continue;
    if (Object* found = child->Search(inactive, stop)) return found;
  }
  return nullptr;
}

Component& Object::Attach(const TypeInfo& type, ComponentMaker make) {
  if (IsDestroyed()) throw ObjectDestroyed();
  // The cast from void is valid only if the maker's pointer was a `Component` pointer before it
  // became void.
  Component& component = *components.emplace_back(std::static_pointer_cast<Component>(make()));
  component.owner = this;
  component.type = &type;
  component.make = make;
  World::Touch();
  return component;
}

void Object::Wake(Component& component) {
  component.Create();
  component.Refresh();
}

void Object::Detach(Component& component) {
  // The graveyard takes its share before the list drops its own, so `component` stays valid for
  // the caller, which may be one of its own hooks.
  World::Current().graveyard.push_back(component.shared_from_this());
  std::erase_if(components, [&](const auto& candidate) { return candidate.get() == &component; });
  World::Touch();
}

void Object::Notify(void (Component::*hook)()) {
  // Goes by index because a hook may add components, which would invalidate iterators; those added
  // at the end are notified too.
  for (std::size_t i = 0; i < components.size(); ++i) RunGuarded([&] { ((*components[i]).*hook)(); });
}

Object& Object::AddChild(std::shared_ptr<Object> child) {
  if (IsDestroyed()) throw ObjectDestroyed();
  Object& added = *children.emplace_back(std::move(child));
  added.parent = this;
  if (added.keepsStamp || added.stampsBelow) added.MarkStampsAbove();
  added.InvalidateMatrix();
  added.RefreshSize();
  World::Touch();
  Notify(&Component::OnChildrenChanged);
  // Comes last, so that creation hooks find the parent, size and pose in place.
  added.RefreshActive();
  return added;
}

// `parent` stays set: a doomed object keeps its pose until the frame ends.
std::shared_ptr<Object> Object::LeaveParent() {
  // The parent's list may hold the last other share, so this one must exist before the erase.
  auto self = std::static_pointer_cast<Object>(shared_from_this());
  std::erase(parent->children, self);
  World::Touch();
  parent->Notify(&Component::OnChildrenChanged);
  return self;
}

void Object::RefreshActive() {
  std::vector<Component*> affected;
  SpreadActive(active && parent && parent->activeInHierarchy, affected);
  // Flags are settled in the whole subtree before any hook runs, and every `Create` comes before
  // the first `Refresh`.
  for (Component* component : affected) component->Create();
  for (Component* component : affected) component->Refresh();
}

void Object::SpreadActive(bool value, std::vector<Component*>& affected) {
  // An unchanged value cannot alter anything below, so the walk stops here. When a parent wakes, a
  // child that is itself inactive receives false, which it already had, and its subtree stays
  // untouched.
  if (std::exchange(activeInHierarchy, value) == value) return;
  for (const auto& child : children) child->SpreadActive(value && child->active, affected);
  for (const auto& component : components) affected.push_back(component.get());
}

void Object::Collect(std::vector<Object*>& objects) {
  objects.push_back(this);
  for (const auto& child : children) child->Collect(objects);
}

bool Object::RetireComponents() {
  std::vector<Object*> objects;
  Collect(objects);
  bool any = false;
  for (Object* object : objects) {
    // The copied list keeps the components alive and the loop valid while hooks add or remove
    // some. Newcomers are left to the next call, which is why `DestroyNow` repeats until this
    // returns false.
    for (const auto snapshot = object->components; const auto& component : snapshot) {
      // An earlier hook may have rescued the object.
      if (component->retired || !object->IsInside(*this)) continue;
      component->Retire();
      any = true;
    }
  }
  return any;
}

}  // namespace zembrel
