#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"

// What a template's attributes and paths mean for an object. Private to the template loader.
namespace zembrel {

struct ObjectAttribute {
  std::string_view name;
  void (*apply)(Object& object, std::string_view text);
};

// In the order in which they must be applied.
std::span<const ObjectAttribute> ObjectAttributes();

// The shallowest descendant whose path ends in `tail`, or null. Throws `InvalidArgument` on a tie.
Object* FindByTail(const Object& root, std::string_view tail);

// The objects that a reference written on `from` names. Throws `InvalidArgument` if there are none.
std::vector<Object*> ResolvePath(Object& from, std::string_view path);

}  // namespace zembrel
