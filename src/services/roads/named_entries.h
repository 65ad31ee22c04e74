#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/async/ref.h"

namespace zembrel {
class Component;
class Object;
}  // namespace zembrel

// The frame never links to the game that runs on it: the game registers what the frame calls by name here, in tables
// compiled into the program, and the frame looks them up when it needs them. A lookup that finds nothing is not an
// error; the caller goes on without.
namespace zembrel::roads {

// A function without arguments, named by its module, class and method ("MyGame", "GameUtils", "RegCrossToFrame").
bool RegisterStaticCall(std::string_view assembly, std::string_view className, std::string_view method,
                        std::function<void()> call);
bool HasStatic(std::string_view assembly, std::string_view className, std::string_view method);
// False when nothing is registered under that name.
bool CallStatic(std::string_view assembly, std::string_view className, std::string_view method);
// Takes the name out of the table and gives what was registered under it; empty when nothing was.
std::function<void()> TakeStaticCall(std::string_view assembly, std::string_view className, std::string_view method);

// Adds a component of the named class to an object ("MyGame", "PanelLoading").
using ComponentAdder = std::function<Ref<Component>(Object&)>;
bool RegisterComponentAdder(std::string_view assembly, std::string_view className, ComponentAdder add);
// Empty when nothing is registered under that name.
Ref<Component> AddComponentByName(Object& object, std::string_view assembly, std::string_view className);

}  // namespace zembrel::roads

// Registers `Class::Method` under the module's name. Write it once, in the class's .cpp file, inside its namespace.
#define ZEMBREL_FRAME_STATIC_CALL(Assembly, Class, Method)        \
  [[maybe_unused]] static const bool kStaticCall##Class##Method = \
      ::zembrel::roads::RegisterStaticCall(Assembly, #Class, #Method, [] { Class::Method(); })
