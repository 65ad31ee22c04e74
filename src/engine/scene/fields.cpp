/*
 * Finds components and registered classes for field loading, and turns a failed lookup into an
 * `InvalidArgument` that names the wanted type.
 */
#include "engine/scene/fields.h"

#include <fmt/format.h>

#include "engine/scene/component.h"

namespace zembrel::detail {

std::string ShortTypeName(std::type_index type) {
  const std::string name = TypeName(type);
  // Searching back from the first '<' ignores scopes inside template arguments: "a::B<c::D>" gives
  // "B<c::D>". Without a '<' the last "::" counts.
  const auto scope = name.rfind("::", name.find('<'));
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

Mortal* FindOn(Object& object, bool (*matches)(Mortal*), std::type_index wanted) {
  if (matches(&object)) return &object;
  for (const auto& component : object.ComponentSpan()) {
    if (matches(component.get())) return component.get();
  }
  throw InvalidArgument(fmt::format("'{}' has no {}", object.Name(), ShortTypeName(wanted)));
}

const RegisteredClass& RequireClass(std::type_index base, std::string_view name, std::string_view scope) {
  if (const RegisteredClass* found = FindClass(base, name, scope)) return *found;
  throw InvalidArgument(fmt::format("'{}' is not a known {}", name, ShortTypeName(base)));
}

}  // namespace zembrel::detail
