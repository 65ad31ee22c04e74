#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

// Searches, walks and calls by name on the object tree. The frame's life-cycle messages travel through the walks
// below, so their orders are part of the contract: children before their parent, and for every form but the one over
// components, the last child first.
namespace zembrel {
class ParticleSystem;
struct MethodInfo;
}  // namespace zembrel

namespace zembrel::frame {

// The first node of that name, breadth first, or depth first with `useRecursion`; the parent itself only with
// `includeSelf`. Names compare exactly.
Ref<Object> FindUnder(const Object& parent, std::string_view name, bool includeSelf = false, bool useRecursion = false);
inline Ref<Object> CatchGameObject(const Object& parent, std::string_view name, bool includeParent = false) {
  return FindUnder(parent, name, includeParent);
}

// On the node itself, else the first found depth first through the children; inactive ones count.
template <class T>
Ref<T> GetComponentInChildren(const Object& self) {
  return self.GetInChildren<T>(Inactive::Include);
}
// At most one per node, the node's first, in depth-first pre-order; inactive ones count.
template <class T>
std::vector<Ref<T>> GetComponentsInChildren(const Object& self) {
  std::vector<Ref<T>> found;
  self.Search(Inactive::Include, [&](const Object& node) {
    if (T* first = node.GetPtr<T>()) found.emplace_back(first);
    return false;
  });
  return found;
}
// The nearest ancestor, from the parent up, that has a T.
template <class T>
Ref<Object> FindParentWhichHasComponent(const Object& self) {
  for (Ref<Object> node = self.Parent(); node; node = node->Parent()) {
    if (node->GetPtr<T>()) return node;
  }
  return {};
}

// Children first, from the first to the last, then each component of the node in order.
void VisitAll(Object& target, const std::function<void(Component&)>& action);
// Children first, from the last to the first, then the node.
void VisitAll(Object& target, const std::function<void(Object&)>& action);
// The same order; at each node every component that declares the method runs it.
void VisitAll(Object& target, std::string_view message);
inline void VisitAllByReflect(Object& target, std::string_view call) { VisitAll(target, call); }

void ActiveSelfAndAllParent(Object& self);
void ActiveAllChildren(Object& target, bool setActive);
// From the last child to the first: into the object pool, or out of sight at once and gone at the end of the frame, or
// gone now.
void DeleteChildren(Object& parent, bool useGOPool = false, bool immediate = false);
// A new empty object at the world origin, under `parent`.
Ref<Object> CreateEmpty(std::string setName, Ref<Object> parent);

// The child named `type` + `name` (breadth first), made from the resource template (`type`, `name`) at the parent's
// origin when there is none. Empty when there is no such template either.
Ref<Object> FindByTypeAndNameUnder(Object& parent, const std::string& type, const std::string& name);
// An effect child "AnimEffect<name>", made once from the "AnimEffect" templates and then kept.
inline Ref<Object> GetAnimEffectUnder(Object& target, const std::string& name) {
  return FindByTypeAndNameUnder(target, "AnimEffect", name);
}
// The same, with its particles started unless they are playing. Throws `InvalidOperation` for an effect without any.
Ref<ParticleSystem> PlayAnimEffectUnder(Object& target, const std::string& name);

// The method of that exact name that the component's type declares or inherits; null when it has none.
const MethodInfo* GetMethodInfoFrom(const Component& component, std::string_view methodName);
// The same over the object's components in order: the first that has such a method answers.
const MethodInfo* GetMethodInfoFromGameObject(const Object& target, std::string_view methodName);
// The first component of the object that declares the method, bound to it; empty when none does.
std::function<void()> GetActionMethodFromGameObject(const Object& target, std::string_view methodName);
bool HasMethod(const Component& component, std::string_view methodName);

}  // namespace zembrel::frame
