/*
 * Joins, splits and checks scoped names, in which the last dot parts the scope from the name.
 */
#include "engine/scene/names.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {

std::string QualifiedName(std::string_view scope, std::string_view name) {
  return scope.empty() ? std::string(name) : fmt::format("{}.{}", scope, name);
}

ScopedName SplitQualifiedName(std::string_view qualified) {
  const auto dot = qualified.rfind('.');
  if (dot == std::string_view::npos) return {{}, qualified};
  return {qualified.substr(0, dot), qualified.substr(dot + 1)};
}

void RequireScopeName(std::string_view scope) {
  // `isalnum` is undefined for negative values, hence the unsigned char. Dots are refused because
  // `LookUpInScope` takes a name with a dot as already full.
  const auto isWordLetter = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; };
  if (scope.empty() || !std::ranges::all_of(scope, isWordLetter)) {
    throw InvalidArgument(fmt::format("'{}' cannot name a scope: use letters, digits, '_' and '-'", scope));
  }
}

}  // namespace zembrel
