#include "frame/activing.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "frame/scope.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {

ZEMBREL_COMPONENT(Activing);

void Activing::Init() {
  SetSingletonInstance();
  if (const Ref<Object> parent = Shared<roads::StartScene>().frameThingsParent;
      parent && !GetObject().IsInside(*parent)) {
    GetObject().SetParent(parent);
  }
}

void Activing::AddUpdateAction(const std::string& name, Ref<Object> go, std::function<void()> action,
                               bool removeWhenDestroy) {
  Add(updateActions, name, std::move(go), std::move(action), removeWhenDestroy);
}

void Activing::AddFixedUpdateAction(const std::string& name, Ref<Object> go, std::function<void()> action,
                                    bool removeWhenDestroy) {
  Add(fixedUpdateActions, name, std::move(go), std::move(action), removeWhenDestroy);
}

void Activing::RemoveUpdateAction(const std::string& name) { Remove(updateActions, name); }

void Activing::RemoveFixedUpdateAction(const std::string& name) { Remove(fixedUpdateActions, name); }

void Activing::AddQuitAction(const std::string& name, std::function<void()> action) {
  const auto same = std::ranges::find(quitActions, name, &decltype(quitActions)::value_type::first);
  if (same != quitActions.end()) {
    same->second = std::move(action);
  } else {
    quitActions.emplace_back(name, std::move(action));
  }
}

void Activing::OnQuit() {
  // Each on its own, so that one that fails leaves the others to run.
  for (const auto& [name, action] : std::vector(quitActions)) {
    if (action) RunGuarded(action);
  }
}

void Activing::Add(std::vector<ActionUnit>& list, const std::string& name, Ref<Object> go, std::function<void()> action,
                   bool removeWhenDestroy) {
  if (const auto same = std::ranges::find(list, name, &ActionUnit::name); same != list.end()) list.erase(same);
  const bool owned = removeWhenDestroy && static_cast<bool>(go);
  list.push_back({name, std::move(go), std::move(action), owned});
}

void Activing::Remove(std::vector<ActionUnit>& list, const std::string& name) {
  const auto same = std::ranges::find(list.rbegin(), list.rend(), name, &ActionUnit::name);
  if (same != list.rend()) list.erase(std::next(same).base());
}

void Activing::Walk(std::vector<ActionUnit>& list) {
  // By index from the end, since an action may add or remove entries; the index is clamped after each call. An action
  // that fails is reported and the walk goes on: one that fails at every frame would otherwise keep each entry before
  // it from ever running, the message pump among them.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (i >= list.size()) continue;
    if (list[i].removeWhenDestroy && !list[i].go) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const std::function<void()> action = list[i].action;
    if (action) RunGuarded(action);
  }
}

}  // namespace zembrel::frame
