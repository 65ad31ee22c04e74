#pragma once

#include <string>
#include <typeindex>

namespace zembrel {

// A type's name as the source spells it, for messages.
std::string TypeName(std::type_index type);

}  // namespace zembrel
