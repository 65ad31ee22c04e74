/*
 * Keeps an object's bound values and waiting callbacks in two lists searched by name. The static
 * calls go through GetAPIFrom, so even a read or a removal adds the component. Set stores the
 * value first, then hands it to the name's waiters.
 */
#include "frame/api.h"

#include <algorithm>

#include "frame/scope.h"

namespace zembrel::frame {

ZEMBREL_COMPONENT(API);

API& API::GetAPIFrom(Object& target) { return *target.GetOrAdd<API>(); }

// The pointer leads into `binding`, so use it before any name is bound or removed.
const std::any* API::Find(std::string_view apiName) const {
  for (const auto& [name, value] : binding) {
    if (name == apiName) return &value;
  }
  return nullptr;
}

void API::Wait(std::string_view apiName, std::function<void(const std::any&)> callback) {
  for (auto& [name, waiting] : subs) {
    if (name == apiName) return waiting.push_back(std::move(callback));
  }
  subs.emplace_back(std::string(apiName), std::vector{std::move(callback)});
}

void API::Set(Object& target, std::string_view apiName, std::any val) {
  API& api = GetAPIFrom(target);
  const auto bound = std::find_if(api.binding.begin(), api.binding.end(), [&](auto& b) { return b.first == apiName; });
  if (bound != api.binding.end()) {
    // Rebinding keeps the entry's place: after a, b and a again, CallAll still runs a before b.
    bound->second = val;
  } else {
    api.binding.emplace_back(std::string(apiName), val);
  }
  const auto waiting = std::find_if(api.subs.begin(), api.subs.end(), [&](auto& s) { return s.first == apiName; });
  if (waiting == api.subs.end()) return;
  // Moved out before any runs, so a callback that waits for the name again joins a new list for
  // the next Set.
  std::vector<std::function<void(const std::any&)>> callbacks = std::move(waiting->second);
  api.subs.erase(waiting);
  for (auto callback = callbacks.rbegin(); callback != callbacks.rend(); ++callback) (*callback)(val);
}

std::any API::Get(Object& target, std::string_view apiName, std::any defaultVal) {
  const std::any* bound = GetAPIFrom(target).Find(apiName);
  return bound ? *bound : defaultVal;
}

void API::Call(Object& target, std::string_view apiName) {
  if (const Action action = GetAction(target, apiName)) action();
}

void API::CallAll(Object& target, std::string_view prefix) {
  // Copied first, since an action may bind or remove names and so change the list being walked.
  std::vector<Action> actions;
  for (const auto& [name, value] : GetAPIFrom(target).binding) {
    const Action* action = std::any_cast<Action>(&value);
    if (name.starts_with(prefix) && action && *action) actions.push_back(*action);
  }
  for (const Action& action : actions) action();
}

void API::Remove(Object& target, std::string_view apiName) {
  API& api = GetAPIFrom(target);
  std::erase_if(api.binding, [&](const auto& b) { return b.first == apiName; });
}

void API::Dispose() {
  MyCachedMono::Dispose();
  binding.clear();
  // Callbacks still waiting are dropped without being called.
  subs.clear();
}

}  // namespace zembrel::frame
