#pragma once

#include <string>
#include <string_view>

// Names that templates use for classes, templates, styles and constants belong to a scope. The host's scope has no
// name and is seen from everywhere; a module or bundle has one of its own (`droviq`), and its names are written in
// full as `droviq.HomePanel`. A lookup from inside a scope tries that scope first and then the host's, so two games
// may each have a `GameManager`, and a game may shadow a host template. Two things of one name in one scope are an
// error that names both.
namespace zembrel {

struct NameScope {
  std::string_view name;
};

// The host's scope. A module gives its namespace a scope of its own with `ZEMBREL_NAME_SCOPE`, and every class that
// its files register inside that namespace belongs to it.
inline constexpr NameScope kNameScope{""};

// "droviq.HomePanel"; the host's names stay bare.
std::string QualifiedName(std::string_view scope, std::string_view name);

struct ScopedName {
  std::string_view scope;  // empty for the host's
  std::string_view name;
};
// Splits a full name at its last dot.
ScopedName SplitQualifiedName(std::string_view qualified);

// A scope's name is a word of letters, digits, '_' and '-': throws `InvalidArgument` otherwise.
void RequireScopeName(std::string_view scope);

// The names that a lookup of `name` from inside `scope` tries, in order: the name itself if it is already full, or else
// the scope's name and then the host's.
template <class Try>
auto LookUpInScope(std::string_view scope, std::string_view name, Try&& attempt) -> decltype(attempt(name)) {
  if (scope.empty() || name.find('.') != std::string_view::npos) return attempt(name);
  if (auto found = attempt(QualifiedName(scope, name))) return found;
  return attempt(name);
}

}  // namespace zembrel

// Put in a module's own namespace, in a header that all of its files include: `ZEMBREL_NAME_SCOPE("droviq");`
#define ZEMBREL_NAME_SCOPE(scopeName) \
  inline constexpr ::zembrel::NameScope kNameScope { scopeName }
