/*
 * Keeps two tables that map a dotted name to a callable: one for functions without arguments, one
 * for functions that add a component to an object. Registering and looking up build the key the
 * same way, through FullName, so an entry is found only under the exact spelling it was registered
 * with. A missing name gives false or an empty result.
 */
#include "services/roads/named_entries.h"

#include <map>

#include "engine/scene/component.h"

namespace zembrel::roads {
namespace {

// Without a member the key is just module and class: "MyGame" and "PanelLoading" give
// "MyGame.PanelLoading".
std::string FullName(std::string_view assembly, std::string_view className, std::string_view member = {}) {
  std::string name = std::string(assembly) + "." + std::string(className);
  if (!member.empty()) name += "." + std::string(member);
  return name;
}

// Filled while the program's statics are made, before any world exists. Only a stand-in that is taken out again when
// it is done changes it later.
std::map<std::string, std::function<void()>, std::less<>>& StaticCalls() {
  // A local static is made at the first call, so registrations run by other files' static
  // initialisers find the table ready, whatever order those files start in.
  static std::map<std::string, std::function<void()>, std::less<>> calls;
  return calls;
}

std::map<std::string, ComponentAdder, std::less<>>& ComponentAdders() {
  static std::map<std::string, ComponentAdder, std::less<>> adders;
  return adders;
}

}  // namespace

bool RegisterStaticCall(std::string_view assembly, std::string_view className, std::string_view method,
                        std::function<void()> call) {
  // True for a new name; a name already registered gets the new function, and the answer is false.
  return StaticCalls().insert_or_assign(FullName(assembly, className, method), std::move(call)).second;
}

bool HasStatic(std::string_view assembly, std::string_view className, std::string_view method) {
  return StaticCalls().contains(FullName(assembly, className, method));
}

bool CallStatic(std::string_view assembly, std::string_view className, std::string_view method) {
  const auto found = StaticCalls().find(FullName(assembly, className, method));
  if (found == StaticCalls().end()) return false;
  found->second();
  return true;
}

std::function<void()> TakeStaticCall(std::string_view assembly, std::string_view className, std::string_view method) {
  const auto found = StaticCalls().find(FullName(assembly, className, method));
  if (found == StaticCalls().end()) return {};
  // Moved out first, because erasing the entry destroys the function it holds.
  std::function<void()> call = std::move(found->second);
  StaticCalls().erase(found);
  return call;
}

bool RegisterComponentAdder(std::string_view assembly, std::string_view className, ComponentAdder add) {
  return ComponentAdders().insert_or_assign(FullName(assembly, className), std::move(add)).second;
}

Ref<Component> AddComponentByName(Object& object, std::string_view assembly, std::string_view className) {
  const auto found = ComponentAdders().find(FullName(assembly, className));
  return found != ComponentAdders().end() ? found->second(object) : Ref<Component>();
}

}  // namespace zembrel::roads
