/*
 * Finds nodes by name, walks the tree with a callback or a method name, and switches, deletes or
 * creates children. The walks and bulk changes work on copies of the child and component lists,
 * because the code they call may alter the tree under them. The searches run no outside code and
 * read the lists in place. Calls by name rest on the type information of each component, and the
 * effect helpers build on the name search, making an object from its template only when the search
 * fails.
 */
#include "frame/tree_search.h"

#include <deque>

#include "engine/canvas/particle_system.h"
#include "engine/scene/type_info.h"
#include "frame/res_loader.h"

namespace zembrel::frame {

namespace {

// The node's components as they stand when its turn comes; one that an earlier call removes is passed over when its
// own turn comes.
std::vector<std::shared_ptr<Component>> ComponentsOf(const Object& node) {
  // Copying the shared pointers keeps each component's memory alive until the walk is done, so
  // that `IsDestroyed` can still be asked of one removed meanwhile.
  return {node.ComponentSpan().begin(), node.ComponentSpan().end()};
}

Ref<Object> FindDepthFirst(const Object& node, std::string_view name) {
  if (node.Name() == name) return Ref<Object>(const_cast<Object*>(&node));
  for (const auto& child : node.ChildSpan()) {
    if (Ref<Object> found = FindDepthFirst(*child, name)) return found;
  }
  return {};
}

}  // namespace

// The two orders differ when a name occurs twice. With children A and X, and another X under A,
// breadth first gives the direct child, while depth first gives the one under A.
Ref<Object> FindUnder(const Object& parent, std::string_view name, bool includeSelf, bool useRecursion) {
  if (includeSelf && parent.Name() == name) return Ref<Object>(const_cast<Object*>(&parent));
  if (useRecursion) {
    for (const auto& child : parent.ChildSpan()) {
      if (Ref<Object> found = FindDepthFirst(*child, name)) return found;
    }
    return {};
  }
  std::deque<const Object*> queue{&parent};
  while (!queue.empty()) {
    const Object* node = queue.front();
    queue.pop_front();
    if (node != &parent && node->Name() == name) return Ref<Object>(const_cast<Object*>(node));
    for (const auto& child : node->ChildSpan()) queue.push_back(child.get());
  }
  return {};
}

void VisitAll(Object& target, const std::function<void(Component&)>& action) {
  for (const Ref<Object>& child : target.Children()) {
    if (child) VisitAll(*child, action);
  }
  for (const auto& component : ComponentsOf(target)) {
    if (!component->IsDestroyed()) action(*component);
  }
}

// The node comes last, so `action` may destroy it without cutting off the walk below it.
void VisitAll(Object& target, const std::function<void(Object&)>& action) {
  const std::vector<Ref<Object>> children = target.Children();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (*child) VisitAll(**child, action);
  }
  action(target);
}

void VisitAll(Object& target, std::string_view message) {
  // An own copy of the name, so that the walk does not depend on the caller's text outliving the
  // methods it runs.
  const std::string name(message);
  // The lambda's `Object&` parameter picks the overload over objects, and with it the
  // last-child-first order.
  VisitAll(target, [&name](Object& node) {
    for (const auto& component : ComponentsOf(node)) {
      if (!component->IsDestroyed() && HasMethod(*component, name)) component->Invoke(name);
    }
  });
}

void ActiveSelfAndAllParent(Object& self) {
  for (Object* node = &self; node; node = node->ParentPtr()) node->SetActive(true);
}

void ActiveAllChildren(Object& target, bool setActive) {
  // A child that an earlier one's switch destroyed is passed over.
  for (const Ref<Object>& child : target.Children()) {
    if (child) child->SetActive(setActive);
  }
}

// The pool takes precedence: with `useGOPool` set, `immediate` has no effect. The list is copied
// first because removing children changes the parent's own.
void DeleteChildren(Object& parent, bool useGOPool, bool immediate) {
  const std::vector<Ref<Object>> children = parent.Children();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (!*child) continue;
    if (useGOPool) {
      GOPool::Its().Put(*child);
    } else if (immediate) {
      (*child)->DestroyNow();
    } else {
      (*child)->SetActive(false);
      (*child)->Destroy();
    }
  }
}

Ref<Object> CreateEmpty(std::string setName, Ref<Object> parent) {
  const Ref<Object> made = Object::Create(std::move(setName));
  // The world pose is kept, so a parent that is moved or scaled does not carry the new object away
  // from the origin.
  if (parent) made->SetParent(parent, KeepPose::World);
  return made;
}

Ref<Object> FindByTypeAndNameUnder(Object& parent, const std::string& type, const std::string& name) {
  // The parent itself is not considered, even if it bears the name. The name given to a new
  // instance below is the one searched for here, which lets the next call find it again.
  if (Ref<Object> found = FindUnder(parent, type + name)) return found;
  const Prefab prefab = ResLoader::Its().GetPrefab(type, name);
  if (!prefab) return {};
  const Ref<Object> made = ResLoader::CreateInstance(prefab, Ref<Object>(&parent));
  made->SetName(type + name);
  made->SetLocalPosition(Vec3(0));
  return made;
}

Ref<ParticleSystem> PlayAnimEffectUnder(Object& target, const std::string& name) {
  const Ref<Object> effect = GetAnimEffectUnder(target, name);
  const Ref<ParticleSystem> particles = effect ? effect->GetInChildren<ParticleSystem>(Inactive::Include) : nullptr;
  // A missing template and an effect without particles both end here.
  if (!particles) throw InvalidOperation("The effect " + name + " under " + target.Path() + " has no particles");
  if (!particles->IsPlaying()) particles->Play();
  return particles;
}

const MethodInfo* GetMethodInfoFrom(const Component& component, std::string_view methodName) {
  return component.Type().FindMethod(methodName);
}

const MethodInfo* GetMethodInfoFromGameObject(const Object& target, std::string_view methodName) {
  for (const auto& component : target.ComponentSpan()) {
    if (const MethodInfo* method = GetMethodInfoFrom(*component, methodName)) return method;
  }
  return nullptr;
}

bool HasMethod(const Component& component, std::string_view methodName) {
  return GetMethodInfoFrom(component, methodName) != nullptr;
}

std::function<void()> GetActionMethodFromGameObject(const Object& target, std::string_view methodName) {
  for (const auto& component : target.ComponentSpan()) {
    if (HasMethod(*component, methodName)) {
      // The action holds a reference to the component and its own copy of the name; once the
      // component is gone, calling it does nothing.
      return [held = Ref<Component>(component.get()), name = std::string(methodName)] {
        if (held) held->Invoke(name);
      };
    }
  }
  return {};
}

}  // namespace zembrel::frame
